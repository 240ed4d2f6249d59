// The window on Wayland, under a compositor of its own (tests/app/with-wayland-compositor.sh):
// under sway, which draws the title bars of clients that ask, the window takes sway's, at its
// fixed size; under Weston, which draws none, the program's own bar, which offers no maximise, no
// click on which resizes the window or ends the program, whose minimise, close and window menu
// work, and which is drawn in the palette's colours at every size of the font.

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Main.h"
#include "TestMain.h"
#include "TitleBar.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The compositor the wrapper started, which the test knows without asking the program.
bool UnderSway() { return qgetenv("CONVERTER_TEST_COMPOSITOR") == "sway"; }

// Lets the compositor answer every request so far and the window apply the answers and show
// itself anew. Weston ends the connection, and with it this process, once a window shows itself
// at odds with a state it was granted: a maximised window smaller than the maximised size.
void RoundTrip(QWidget& window) {
    for (int i = 0; i < 2; ++i) {
        QGuiApplication::sync();
        QCoreApplication::processEvents();
        window.repaint();
    }
}

// The node of sway's tree that shows the window of `appId`, from `swaymsg -t get_tree`.
QJsonObject SwayNodeOf(const QJsonObject& node, const QString& appId) {
    if (node.value(u"app_id"_s).toString() == appId) return node;
    for (const QString& children : {u"nodes"_s, u"floating_nodes"_s}) {
        for (const auto& child : node.value(children).toArray()) {
            QJsonObject found = SwayNodeOf(child.toObject(), appId);
            if (!found.isEmpty()) return found;
        }
    }
    return {};
}

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    TForm1* form_ = nullptr;
    TitleBar* bar_ = nullptr;

    QPoint InWindow(const QWidget* widget, QPoint point) const {
        return widget->mapTo(window_.get(), point);
    }

private slots:
    void init() {
        form_ = new TForm1;
        window_.reset(Framed(form_));
        bar_ = window_->findChild<TitleBar*>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void theWindowHasTheCompositorsTitleBarWhereItDrawsOneAndItsOwnElsewhere() {
        QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
        QCOMPARE(CompositorDrawsTitleBars(), UnderSway());
        QCOMPARE(bar_ == nullptr, UnderSway());
        QCOMPARE(window_.get() == form_, UnderSway());
        QCOMPARE(window_->windowTitle(), u"Converter"_s);
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QCOMPARE(window_->size(), window_->minimumSize());
        // Qt's own bar, which would offer maximise, is on neither: its margins would show here.
        RoundTrip(*window_);
        QCOMPARE(window_->windowHandle()->frameMargins(), QMargins());
    }

    // What the program decides by the protocol is what Qt gets: an ordinary window, with no
    // bar of the program's, is framed by Qt exactly where the compositor draws no title bars.
    void anOrdinaryWindowGetsQtsBarExactlyWhereTheCompositorDrawsNone() {
        QWidget ordinary;
        ordinary.resize(200, 100);
        ordinary.show();
        QVERIFY(QTest::qWaitForWindowExposed(&ordinary));
        RoundTrip(ordinary);
        QCOMPARE(ordinary.windowHandle()->frameMargins().isNull(), UnderSway());
    }

    // sway's own record of the window, once it has applied its state: its title bar, not the
    // client's, around a floating window of the form's size.
    void swayFramesTheWindowAtItsFixedSize() {
        if (!UnderSway()) QSKIP("Weston draws no title bars");
        const auto record = [] {
            QProcess swaymsg;
            swaymsg.start(u"swaymsg"_s, {u"-r"_s, u"-t"_s, u"get_tree"_s});
            if (!swaymsg.waitForFinished(10'000) || swaymsg.exitCode() != 0) return QJsonObject();
            return SwayNodeOf(QJsonDocument::fromJson(swaymsg.readAllStandardOutput()).object(),
                              u"org.converterdevs.Converter"_s);
        };
        QTRY_COMPARE(record().value(u"border"_s).toString(), u"normal"_s);
        const QJsonObject node = record();
        QCOMPARE(node.value(u"name"_s).toString(), u"Converter"_s);
        QCOMPARE(node.value(u"type"_s).toString(), u"floating_con"_s);
        QVERIFY(node.value(u"deco_rect"_s).toObject().value(u"height"_s).toInt() > 0);
        const QJsonObject inside = node.value(u"window_rect"_s).toObject();
        QCOMPARE(QSize(inside.value(u"width"_s).toInt(), inside.value(u"height"_s).toInt()),
                 form_->size());
    }

    void theFormStandsWholeUnderTheBar() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        QCOMPARE(form_->size(), form_->maximumSize());
        QCOMPARE(form_->geometry().top(), bar_->geometry().bottom() + 1);
        QCOMPARE(bar_->width(), form_->width());
    }

    // Every point of the bar, clicked once and twice, but the two buttons that act.
    void nothingOnTheBarMaximisesOrResizes() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        const QSize size = window_->size();
        const QRect minimise = bar_->RectOf(TitleBar::Part::Minimise);
        const QRect close = bar_->RectOf(TitleBar::Part::Close);
        QVERIFY(!minimise.isEmpty() && !close.isEmpty());
        for (int x = 0; x < bar_->width(); ++x) {
            const QPoint point(x, bar_->height() / 2);
            if (minimise.contains(point) || close.contains(point)) continue;
            QTest::mouseClick(bar_, Qt::LeftButton, {}, point);
            QTest::mouseDClick(bar_, Qt::LeftButton, {}, point);
        }
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        QVERIFY(!(window_->windowHandle()->windowStates() & Qt::WindowMaximized));
        QCOMPARE(window_->size(), size);
    }

    void minimiseAsksTheCompositorToMinimise() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        const QSize size = window_->size();
        QSignalSpy states(window_->windowHandle(), &QWindow::windowStateChanged);
        QTest::mouseClick(bar_, Qt::LeftButton, {},
                          bar_->RectOf(TitleBar::Part::Minimise).center());
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().first().value<Qt::WindowState>(), Qt::WindowMinimized);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->size(), size);
    }

    // A button acts when it is released over it, as a push button does.
    void closeEndsTheWindowWhenReleasedOverIt() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        const QPoint close = bar_->RectOf(TitleBar::Part::Close).center();
        const QPoint label = bar_->RectOf(TitleBar::Part::Label).center();
        QTest::mousePress(bar_, Qt::LeftButton, {}, close);
        QTest::mouseRelease(bar_, Qt::LeftButton, {}, label);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        QTest::mouseClick(bar_, Qt::LeftButton, {}, close);
        QVERIFY(!window_->isVisible());
    }

    // A right-click anywhere on the bar, through the window as the compositor delivers it.
    void aRightClickOnTheBarOpensTheWindowMenu_data() {
        QTest::addColumn<TitleBar::Part>("part");
        QTest::newRow("label") << TitleBar::Part::Label;
        QTest::newRow("minimise") << TitleBar::Part::Minimise;
        QTest::newRow("close") << TitleBar::Part::Close;
    }
    void aRightClickOnTheBarOpensTheWindowMenu() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        QFETCH(TitleBar::Part, part);
        QMenu* menu = bar_->WindowMenu();
        QVERIFY(!menu->isVisible());
        QTest::mouseClick(window_->windowHandle(), Qt::RightButton, {},
                          InWindow(bar_, bar_->RectOf(part).center()));
        QTRY_VERIFY(menu->isVisible());
        QStringList items;
        for (const QAction* action : menu->actions()) {
            if (!action->isSeparator()) items.append(action->text());
        }
        QCOMPARE(items, (QStringList{u"Minimise"_s, u"Move"_s, u"Close"_s}));
        menu->hide();
        QVERIFY(window_->isVisible());
    }

    void theMenusMinimiseAndCloseAct() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        const auto item = [this](const QString& text) {
            for (QAction* action : bar_->WindowMenu()->actions()) {
                if (action->text() == text) return action;
            }
            return static_cast<QAction*>(nullptr);
        };
        QSignalSpy states(window_->windowHandle(), &QWindow::windowStateChanged);
        item(u"Minimise"_s)->trigger();
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().first().value<Qt::WindowState>(), Qt::WindowMinimized);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        item(u"Close"_s)->trigger();
        QVERIFY(!window_->isVisible());
    }

    // A compositor moves a window only while a button is held on it: after "Move" the next
    // left press on the window, wherever it falls, is taken as the move's, with the cursor of a
    // move till then; a press on a text area then does not focus it. Escape gives up.
    void moveWaitsForThePressThatMovesTheWindow() {
        if (!bar_) QSKIP("the compositor draws the title bar");
        QAction* move = bar_->WindowMenu()->actions().at(1);
        QCOMPARE(move->text(), u"Move"_s);
        auto* output = form_->findChild<QWidget*>(u"Memo2"_s);
        QVERIFY(output);
        QVERIFY(window_->focusWidget() != output);
        const QPoint onTheOutput = InWindow(output, output->rect().center());

        move->trigger();
        QVERIFY(QGuiApplication::overrideCursor());
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::SizeAllCursor);
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, onTheOutput);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(window_->focusWidget() != output);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());

        move->trigger();
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        QVERIFY(!QGuiApplication::overrideCursor());
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, {}, onTheOutput, 1000);
        QCOMPARE(window_->focusWidget(), output);
    }

    // The bar grows with the window's font, as the form does with the display's density, and is
    // drawn in the palette's window colour, flat: the stretch between the icon and the title is
    // that colour from top to bottom.
    void theBarIsPlainAndGrowsWithTheFont_data() {
        QTest::addColumn<int>("pixels");
        QTest::newRow("96 dpi") << 11;
        QTest::newRow("144 dpi") << 17;
        QTest::newRow("192 dpi") << 22;
    }
    void theBarIsPlainAndGrowsWithTheFont() {
        QFETCH(int, pixels);
        TitleBar bar;
        QFont font(u"Sans Serif"_s);
        font.setPixelSize(pixels);
        bar.setFont(font);
        const int line = QFontMetrics(font).height();
        bar.resize(40 * line, bar.sizeHint().height());
        QCOMPARE(bar.height(), 2 * line);
        QCOMPARE(bar.RectOf(TitleBar::Part::Close),
                 QRect(bar.width() - 2 * line, 0, 2 * line, 2 * line));
        QCOMPARE(bar.RectOf(TitleBar::Part::Minimise).right(), bar.width() - 2 * line - 1);

        const QImage picture = bar.grab().toImage();
        const QRgb window = bar.palette().color(QPalette::Window).rgb();
        const QRgb mid = bar.palette().color(QPalette::Mid).rgb();
        // Above the rule of one or two pixels that parts the bar from the form.
        const int column = bar.height() + 1;
        for (int y = 0; y < bar.height() - 2; ++y)
            QCOMPARE(picture.pixel(column, y), window);
        QCOMPARE(picture.pixel(column, bar.height() - 1), mid);
        // Each button shows its sign in the text colour's shades, on the window's colour.
        for (const TitleBar::Part button : {TitleBar::Part::Minimise, TitleBar::Part::Close}) {
            const QRect place = bar.RectOf(button);
            int inked = 0;
            for (int y = place.top(); y < place.bottom() - 2; ++y) {
                for (int x = place.left(); x <= place.right(); ++x)
                    inked += picture.pixel(x, y) != window;
            }
            QVERIFY2(inked >= line / 2, qPrintable(QString::number(inked)));
        }
    }
};

CONVERTER_TEST_MAIN(WaylandTest)
#include "WaylandTest.moc"
