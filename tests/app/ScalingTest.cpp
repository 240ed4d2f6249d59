// The window on a display of the density that XFT_DPI names, announced as an X11 desktop does
// (Xft.dpi): its font grows by dpi / 96, then the client area and every control by one factor,
// the height of "0" in that font over 13. ctest runs it at several densities, with Qt's own
// scaling on and off: the window must grow once, never twice and never not at all.

#include <QFontMetrics>
#include <QScreen>
#include <QTest>
#include <memory>

#include "Application.h"
#include "Main.h"
#include "XServer.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// A rectangle in the pixels of the display.
QRectF OnTheDisplay(const QRect& rect, qreal pixelRatio) {
    return {rect.x() * pixelRatio, rect.y() * pixelRatio, rect.width() * pixelRatio,
            rect.height() * pixelRatio};
}

}  // namespace

class ScalingTest : public QObject {
    Q_OBJECT

public:
    explicit ScalingTest(int dpi) : dpi_(dpi) {}

private:
    const int dpi_;
    std::unique_ptr<TForm1> window_;
    qreal pixelRatio_ = 1;

    // The client area's growth against the form.
    qreal Factor() const { return OnTheDisplay(window_->rect(), pixelRatio_).width() / 431; }

private slots:
    void init() {
        window_ = std::make_unique<TForm1>();
        pixelRatio_ = window_->screen()->devicePixelRatio();
    }
    void cleanup() { window_.reset(); }

    void theFontGrowsWithTheDisplay() {
        const qreal shown = window_->font().pixelSize() * pixelRatio_;
        qInfo("%d dpi, pixel ratio %g: font %g pixels, window %gx%g", dpi_, pixelRatio_, shown,
              window_->width() * pixelRatio_, window_->height() * pixelRatio_);
        QVERIFY2(qAbs(shown - 11.0 * dpi_ / 96) <= 0.5, qPrintable(QString::number(shown)));
    }

    void theClientAreaGrowsByTheHeightOfZero() {
        const QSizeF client = OnTheDisplay(window_->rect(), pixelRatio_).size();
        if (dpi_ == 96) QCOMPARE(window_->size(), QSize(431, 394));
        // In whole pixels of the window, as the font lays out its lines.
        const qreal zeroHeight = QFontMetrics(window_->font()).height() * pixelRatio_;
        QVERIFY2(qAbs(client.width() - 431 * zeroHeight / 13) <= 1.5 * pixelRatio_,
                 qPrintable(QString::number(client.width())));
        QVERIFY2(qAbs(client.height() - 394 * zeroHeight / 13) <= 1.5 * pixelRatio_,
                 qPrintable(QString::number(client.height())));
        QCOMPARE(window_->minimumSize(), window_->size());
        QCOMPARE(window_->maximumSize(), window_->size());
    }

    void controlsGrowWithTheClientArea_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("inTheForm");
        QTest::newRow("Memo1") << u"Memo1"_s << QRect(8, 8, 417, 137);
        QTest::newRow("Memo2") << u"Memo2"_s << QRect(8, 224, 417, 137);
        QTest::newRow("Button2") << u"Button2"_s << QRect(8, 184, 129, 25);
        QTest::newRow("Button6") << u"Button6"_s << QRect(296, 184, 129, 25);
        QTest::newRow("Button7") << u"Button7"_s << QRect(8, 368, 33, 17);
    }
    void controlsGrowWithTheClientArea() {
        QFETCH(QString, name);
        QFETCH(QRect, inTheForm);
        auto* control = window_->findChild<QWidget*>(name);
        QVERIFY(control);
        if (dpi_ == 96) QCOMPARE(control->geometry(), inTheForm);
        const QRectF shown = OnTheDisplay(control->geometry(), pixelRatio_);
        const QRectF expected = OnTheDisplay(inTheForm, Factor());
        qInfo("%s: %g,%g %gx%g", qPrintable(name), shown.x(), shown.y(), shown.width(),
              shown.height());
        const qreal slack = 1.5 * pixelRatio_;
        QVERIFY(qAbs(shown.x() - expected.x()) <= slack);
        QVERIFY(qAbs(shown.y() - expected.y()) <= slack);
        QVERIFY(qAbs(shown.width() - expected.width()) <= slack);
        QVERIFY(qAbs(shown.height() - expected.height()) <= slack);
        QCOMPARE(control->font(), window_->font());
    }
};

int main(int argc, char* argv[]) {
    const int dpi = qEnvironmentVariableIntValue("XFT_DPI");
    // Announced before the application reaches the display, and kept while it runs.
    XServer server;
    server.SetResources("Xft.dpi:\t" + QByteArray::number(dpi) + '\n');
    TApplication application(argc, argv);
    ScalingTest test(dpi);
    return QTest::qExec(&test, argc, argv);
}

#include "ScalingTest.moc"
