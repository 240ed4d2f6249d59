// The window on Wayland, in a Weston of its own: the program's title bar, which stands there in
// place of Qt's, offers no maximise, and no click on it resizes the window or ends the program;
// minimise and close work.

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <memory>

#include "Main.h"
#include "TestMain.h"
#include "TitleBar.h"

using namespace Qt::Literals::StringLiterals;

namespace {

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

bool IsMaximise(QStyle::SubControl control) {
    return control == QStyle::SC_TitleBarMaxButton || control == QStyle::SC_TitleBarNormalButton;
}

}  // namespace

class WaylandTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWidget> window_;
    TForm1* form_ = nullptr;
    TitleBar* bar_ = nullptr;

private slots:
    void init() {
        form_ = new TForm1;
        window_.reset(Framed(form_));
        bar_ = window_->findChild<TitleBar*>();
        QVERIFY(bar_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void theFormStandsWholeUnderTheBar() {
        QCOMPARE(QGuiApplication::platformName(), u"wayland"_s);
        QCOMPARE(window_->windowTitle(), u"Converter"_s);
        QCOMPARE(form_->size(), form_->maximumSize());
        QCOMPARE(form_->geometry().top(), bar_->geometry().bottom() + 1);
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QCOMPARE(window_->size(), window_->minimumSize());
    }

    // Every point of the bar, clicked once and twice, but the two buttons that act.
    void nothingOnTheBarMaximisesOrResizes() {
        const QSize size = window_->size();
        const QRect minimise = bar_->RectOf(QStyle::SC_TitleBarMinButton);
        const QRect close = bar_->RectOf(QStyle::SC_TitleBarCloseButton);
        QVERIFY(!minimise.isEmpty() && !close.isEmpty());
        for (int y = 0; y < bar_->height(); ++y) {
            for (int x = 0; x < bar_->width(); ++x)
                QVERIFY2(!IsMaximise(bar_->ControlAt({x, y})),
                         qPrintable(u"at %1,%2"_s.arg(x).arg(y)));
        }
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
        const QSize size = window_->size();
        QSignalSpy states(window_->windowHandle(), &QWindow::windowStateChanged);
        QTest::mouseClick(bar_, Qt::LeftButton, {},
                          bar_->RectOf(QStyle::SC_TitleBarMinButton).center());
        QVERIFY(!states.isEmpty());
        QCOMPARE(states.first().first().value<Qt::WindowState>(), Qt::WindowMinimized);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        QCOMPARE(window_->size(), size);
    }

    // A button acts when it is released over it, as a push button does.
    void closeEndsTheWindowWhenReleasedOverIt() {
        const QPoint close = bar_->RectOf(QStyle::SC_TitleBarCloseButton).center();
        const QPoint label = bar_->RectOf(QStyle::SC_TitleBarLabel).center();
        QTest::mousePress(bar_, Qt::LeftButton, {}, close);
        QTest::mouseRelease(bar_, Qt::LeftButton, {}, label);
        RoundTrip(*window_);
        QVERIFY(window_->isVisible());
        QTest::mouseClick(bar_, Qt::LeftButton, {}, close);
        QVERIFY(!window_->isVisible());
    }
};

CONVERTER_TEST_MAIN(WaylandTest)
#include "WaylandTest.moc"
