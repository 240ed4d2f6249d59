#include "TitleBar.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

TitleBar::TitleBar(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QStyleOptionTitleBar TitleBar::Option() const {
    QStyleOptionTitleBar option;
    option.initFrom(this);
    option.rect = rect();
    option.text = window()->windowTitle();
    option.icon = window()->windowIcon();
    // The buttons the style draws are the ones these flags name: no maximise among them.
    option.titleBarFlags =
        Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint;
    option.subControls = QStyle::SC_All;
    if (isActiveWindow()) {
        option.state |= QStyle::State_Active;
        option.titleBarState = QStyle::State_Active;
        option.palette.setCurrentColorGroup(QPalette::Active);
    } else {
        option.palette.setCurrentColorGroup(QPalette::Inactive);
    }
    if (pressed_ != QStyle::SC_None) {
        option.state |= QStyle::State_Sunken;
        option.activeSubControls = pressed_;
    }
    return option;
}

QSize TitleBar::sizeHint() const {
    const QStyleOptionTitleBar option = Option();
    return {0, style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, this)};
}

QStyle::SubControl TitleBar::ControlAt(QPoint point) const {
    const QStyleOptionTitleBar option = Option();
    return style()->hitTestComplexControl(QStyle::CC_TitleBar, &option, point, this);
}

QRect TitleBar::RectOf(QStyle::SubControl control) const {
    const QStyleOptionTitleBar option = Option();
    return style()->subControlRect(QStyle::CC_TitleBar, &option, control, this);
}

void TitleBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QStyleOptionTitleBar option = Option();
    style()->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, this);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QStyle::SubControl control = ControlAt(event->position().toPoint());
    if (control == QStyle::SC_TitleBarMinButton || control == QStyle::SC_TitleBarCloseButton) {
        pressed_ = control;
        update();
    } else {
        // The compositor moves the window from here on, as it does by its own title bars.
        window()->windowHandle()->startSystemMove();
    }
}

void TitleBar::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || pressed_ == QStyle::SC_None) return;
    const QStyle::SubControl pressed = std::exchange(pressed_, QStyle::SC_None);
    update();
    if (ControlAt(event->position().toPoint()) != pressed) return;
    if (pressed == QStyle::SC_TitleBarMinButton) window()->showMinimized();
    if (pressed == QStyle::SC_TitleBarCloseButton) window()->close();
}

bool TitleBar::event(QEvent* event) {
    // An active window's bar is drawn in the active colours.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        update();
    return QWidget::event(event);
}

QWidget* Framed(QWidget* form) {
    if (!QGuiApplication::platformName().startsWith(u"wayland")) return form;
    // A plain line round the window, where the compositor draws no frame of its own.
    auto* window = new QFrame(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window->setFrameStyle(QFrame::Box | QFrame::Plain);
    window->setWindowTitle(form->windowTitle());
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    // The form's fixed size and the bar's height make the window's, which is fixed in turn.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new TitleBar(window));
    form->setParent(window, Qt::Widget);
    layout->addWidget(form);
    return window;
}
