#include "TitleBar.h"

#include <qpa/qplatformnativeinterface.h>
#include <wayland-client.h>

#include <QApplication>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cstring>
#include <utility>

#include "Guard.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The bar is two lines of the window's font high, and each button a square of that height, so
// that the bar grows with the font, which grows with the display's density.
constexpr int kBarLines = 2;
// The lines are one pixel wide for the 13-pixel line of the font at 96 pixels per inch.
constexpr qreal kLinesPerStroke = 13;

}  // namespace

TitleBar::TitleBar(QWidget* parent) : QWidget(parent), menu_(new QMenu(this)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setMouseTracking(true);
    // What a client may ask of any compositor; no maximise, which a window of fixed size cannot
    // take.
    menu_->addAction(u"Minimise"_s, this,
                     [this] { guard::Guarded([&] { window()->showMinimized(); }); });
    menu_->addAction(u"Move"_s, this, [this] { guard::Guarded([&] { AwaitMovingPress(); }); });
    menu_->addSeparator();
    menu_->addAction(u"Close"_s, this, [this] { guard::Guarded([&] { window()->close(); }); });
}

TitleBar::~TitleBar() { StopAwaitingMovingPress(); }

int TitleBar::LineHeight() const { return fontMetrics().height(); }

QSize TitleBar::sizeHint() const { return {0, kBarLines * LineHeight()}; }

QRect TitleBar::RectOf(Part part) const {
    const int side = height();
    switch (part) {
        case Part::Close:
            return {width() - side, 0, side, side};
        case Part::Minimise:
            return {width() - 2 * side, 0, side, side};
        case Part::Label:
            return {0, 0, std::max(0, width() - 2 * side), side};
        case Part::None:
            break;
    }
    return {};
}

TitleBar::Part TitleBar::PartAt(QPoint point) const {
    for (const Part part : {Part::Close, Part::Minimise, Part::Label}) {
        if (RectOf(part).contains(point)) return part;
    }
    return Part::None;
}

void TitleBar::paintEvent(QPaintEvent*) {
    guard::Guarded([&] { Paint(); });
}

void TitleBar::Paint() {
    QPainter painter(this);
    // The bar is of a piece with the window: its background, its text colour, and in an
    // inactive window the colour of text that is out of use.
    const bool active = isActiveWindow();
    const QColor background = palette().color(QPalette::Active, QPalette::Window);
    const QColor ink =
        palette().color(active ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    painter.fillRect(rect(), background);
    const int line = LineHeight();
    const qreal stroke = std::max(1.0, line / kLinesPerStroke);
    // A rule of whole pixels parts the bar from the form below it.
    const int rule = std::max(1, qRound(stroke));
    painter.fillRect(0, height() - rule, width(), rule, palette().color(QPalette::Mid));

    const int margin = (height() - line) / 2;
    window()->windowIcon().paint(&painter, QRect(margin, margin, line, line));
    // The title is centred on the bar, clear of the icon and the buttons on either side.
    const QRect titleRect = rect().adjusted(RectOf(Part::Minimise).width() * 2, 0,
                                            -RectOf(Part::Minimise).width() * 2, 0);
    painter.setPen(ink);
    painter.drawText(
        titleRect, Qt::AlignCenter,
        fontMetrics().elidedText(window()->windowTitle(), Qt::ElideRight, titleRect.width()));

    painter.setRenderHint(QPainter::Antialiasing);
    for (const Part button : {Part::Minimise, Part::Close}) {
        const QRectF place = RectOf(button);
        if (button == pressed_ && button == hovered_) {
            painter.fillRect(place, palette().color(QPalette::Mid));
        } else if (button == hovered_ && pressed_ == Part::None) {
            painter.fillRect(place, palette().color(QPalette::Midlight));
        }
        painter.setPen(QPen(ink, stroke, Qt::SolidLine, Qt::FlatCap));
        const QPointF centre = place.center();
        const qreal half = line * 0.3;
        if (button == Part::Minimise) {
            painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, half));
        } else {
            painter.drawLine(centre + QPointF(-half, -half), centre + QPointF(half, half));
            painter.drawLine(centre + QPointF(-half, half), centre + QPointF(half, -half));
        }
    }
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    guard::Guarded([&] { Press(event); });
}

void TitleBar::Press(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Part part = PartAt(event->position().toPoint());
    if (part == Part::Minimise || part == Part::Close) {
        pressed_ = part;
        update();
    } else {
        // The compositor moves the window from here on, as it does by its own title bars.
        window()->windowHandle()->startSystemMove();
    }
}

void TitleBar::mouseMoveEvent(QMouseEvent* event) {
    const Part hovered = PartAt(event->position().toPoint());
    if (std::exchange(hovered_, hovered) != hovered) update();
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    guard::Guarded([&] { Release(event); });
}

void TitleBar::Release(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressed_ == Part::None) return;
    const Part pressed = std::exchange(pressed_, Part::None);
    update();
    if (PartAt(event->position().toPoint()) != pressed) return;
    if (pressed == Part::Minimise) window()->showMinimized();
    if (pressed == Part::Close) window()->close();
}

void TitleBar::contextMenuEvent(QContextMenuEvent* event) {
    guard::Guarded([&] { menu_->popup(event->globalPos()); });
}

void TitleBar::AwaitMovingPress() {
    if (std::exchange(awaitingMovingPress_, true)) return;
    QGuiApplication::setOverrideCursor(Qt::SizeAllCursor);
    qApp->installEventFilter(this);
}

void TitleBar::StopAwaitingMovingPress() {
    if (!std::exchange(awaitingMovingPress_, false)) return;
    qApp->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
}

bool TitleBar::eventFilter(QObject* watched, QEvent* event) {
    return guard::Guarded([&] { return Filter(watched, event); }, false);
}

bool TitleBar::Filter(const QObject* watched, QEvent* event) {
    // The window's events, before it hands them to the widget under the pointer, which a press
    // would focus.
    if (!awaitingMovingPress_ || watched != window()->windowHandle()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
        StopAwaitingMovingPress();
        if (static_cast<const QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        window()->windowHandle()->startSystemMove();
        return true;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<const QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        StopAwaitingMovingPress();
        return true;
    }
    return false;
}

bool TitleBar::event(QEvent* event) {
    // An active window's bar is drawn in the active colours.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    if (event->type() == QEvent::Leave && std::exchange(hovered_, Part::None) != Part::None)
        update();
    return QWidget::event(event);
}

bool CompositorDrawsTitleBars() {
    if (!QGuiApplication::platformName().startsWith(u"wayland")) return false;
    auto* display = static_cast<wl_display*>(
        QGuiApplication::platformNativeInterface()->nativeResourceForIntegration("wl_display"));
    if (!display) return false;
    // The compositor's globals, asked for on a queue of the program's own, so that Qt's events
    // are neither taken nor dispatched here.
    wl_event_queue* queue = wl_display_create_queue(display);
    auto* ownDisplay = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(ownDisplay), queue);
    wl_registry* registry = wl_display_get_registry(ownDisplay);
    static const wl_registry_listener listener = {
        .global =
            [](void* offered, wl_registry*, uint32_t, const char* interface, uint32_t) {
                if (std::strcmp(interface, "zxdg_decoration_manager_v1") == 0)
                    *static_cast<bool*>(offered) = true;
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    bool offered = false;
    wl_registry_add_listener(registry, &listener, &offered);
    wl_display_roundtrip_queue(display, queue);
    wl_registry_destroy(registry);
    wl_proxy_wrapper_destroy(ownDisplay);
    wl_event_queue_destroy(queue);
    return offered;
}

QWidget* Framed(QWidget* form) {
    if (!QGuiApplication::platformName().startsWith(u"wayland") || CompositorDrawsTitleBars())
        return form;
    // A plain line round the window, where the compositor draws no frame of its own.
    auto* window = new QFrame(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setFrameStyle(QFrame::Box | QFrame::Plain);
    window->setWindowTitle(form->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    // The form's fixed size and the bar's height make the window's, which is fixed in turn.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* bar = new TitleBar(window);
    // The bar grows with the display's density as the form does.
    bar->setFont(form->font());
    layout->addWidget(bar);
    form->setParent(window, Qt::Widget);
    layout->addWidget(form);
    return window;
}
