// The built program, started as a user starts it and closed from outside.

#include <sys/resource.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>

#include "Engine.h"
#include "TestMain.h"
#include "XServer.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Closes the program's window once it appears and waits for the program to end.
void CloseAndExpectStatusZero(QProcess& program, XServer& server, xcb_window_t window) {
    server.Close(window);
    QVERIFY(program.waitForFinished(10'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

// Runs `command` with `arguments` to its end and gives what it wrote, or nothing where it failed.
std::optional<QByteArray> Output(const QString& command, const QStringList& arguments) {
    QProcess process;
    process.start(command, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Keys and clicks as the user makes them, through the X server's test extension.
void Keys(const QStringList& keys) {
    QVERIFY(Output(u"xdotool"_s, QStringList{u"key"_s, u"--delay"_s, u"50"_s} + keys));
}
void ClickAt(QPoint point) {
    QVERIFY(Output(u"xdotool"_s, {u"mousemove"_s, QString::number(point.x()),
                                  QString::number(point.y()), u"click"_s, u"1"_s}));
}

// Gives whether the primary selection comes to hold `expected` within a few seconds: the
// program takes its events in order, so what it holds once the keys before are done.
bool PrimaryComesToHold(const QByteArray& expected) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (Output(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"primary"_s}) == expected) return true;
        QTest::qWait(100);
    }
    qWarning("the primary selection holds %s",
             Output(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"primary"_s})
                 .value_or("nothing")
                 .left(80)
                 .constData());
    return false;
}

// Another program that owns the clipboard, ended with the test.
struct Ending {
    void operator()(QProcess* owner) const {
        owner->kill();
        owner->waitForFinished();
        delete owner;
    }
};
using Owner = std::unique_ptr<QProcess, Ending>;

// Where the window's controls are, in its client area.
constexpr QPoint kInputArea(200, 60);
constexpr QPoint kOutputArea(200, 290);
constexpr QPoint kAsciiToBinary(70, 172);
constexpr QPoint kAsciiToHex(215, 172);

// The program started by the name "Tool", so that its boxes are captioned apart from its window,
// under an address-space limit of `limitMib` where one is given.
class Tool {
public:
    explicit Tool(rlim_t limitMib = 0) {
        QFile::link(QStringLiteral(CONVERTER_PROGRAM), folder_.filePath(u"Tool"_s));
        if (limitMib == 0) return;
        program_.setChildProcessModifier([limitMib] {
            const rlimit lowered{limitMib << 20, limitMib << 20};
            setrlimit(RLIMIT_AS, &lowered);
        });
    }
    ~Tool() {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished();
        }
    }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    bool Start() {
        program_.start(folder_.filePath(u"Tool"_s), {});
        window_ = server_.WaitForWindow("Converter", 10s);
        return window_.has_value();
    }
    bool Running() const { return program_.state() == QProcess::Running; }
    // How the program ended, with what it wrote to its error output, for a test that failed on it.
    QString HowItEnded() {
        program_.waitForFinished(1000);
        return u"the program ended (%1 %2): %3"_s
            .arg(program_.exitStatus() == QProcess::CrashExit ? u"crashed with signal"_s
                                                              : u"exited with status"_s)
            .arg(program_.exitCode())
            .arg(QString::fromLocal8Bit(program_.readAllStandardError()));
    }

    // Another program that owns the clipboard with `text`, once it answers requests for it.
    Owner Offer(const QByteArray& text) {
        QFile file(folder_.filePath(u"offered"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return nullptr;
        file.close();
        Owner owner(new QProcess);
        owner->start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, file.fileName()});
        if (!owner->waitForStarted()) return nullptr;
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (Output(u"xclip"_s,
                       {u"-o"_s, u"-selection"_s, u"clipboard"_s, u"-t"_s, u"TARGETS"_s})) {
                return owner;
            }
            QTest::qWait(100);
        }
        return nullptr;
    }

    void Click(QPoint inClientArea) {
        ClickAt(server_.Geometry(*window_).topLeft() + inClientArea);
    }

    // Closes the error box once it shows within `wait`; whether one showed.
    bool CloseBox(std::chrono::milliseconds wait = 10s) {
        const auto box = server_.WaitForWindow("Tool", wait);
        if (box) server_.Close(*box);
        return box.has_value();
    }

    void CloseAndExpectStatusZero() { ::CloseAndExpectStatusZero(program_, server_, *window_); }

private:
    QTemporaryDir folder_;
    QProcess program_;
    XServer server_;
    std::optional<xcb_window_t> window_;
};

}  // namespace

// AddressSanitizer reserves terabytes of address space before the program starts.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() QSKIP("AddressSanitizer takes the address space first")
#else
#define SKIP_UNDER_ADDRESS_SANITIZER()
#endif

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void closingTheWindowEndsWithStatusZero() {
        QProcess program;
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        server.Close(*window);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }

    void aFailureWhileBuildingTheWindowIsReportedWithStatusOne() {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LD_PRELOAD"_s, QStringLiteral(FAILING_TEXT_AREA));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto box = server.WaitForWindow("Application Error", 10s);
        QVERIFY2(box, "no \"Application Error\" box appeared");
        QVERIFY(!server.WaitForWindow("Converter", 0ms));
        server.Close(*box);
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY(program.readAllStandardError().contains("Cannot create the text area"));
    }

    // Before a window can exist there is no box to show: the report goes to standard error, Qt's
    // reason alone, without a blank after an empty display name, without Qt's advice to
    // reinstall, and without its line that the plugin could not be loaded though it was found.
    void noDisplayEndsWithApplicationErrorAndStatusOne_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("reason");
        QTest::newRow("no display")
            << u"DISPLAY"_s << QString() << QByteArray("could not connect to display");
        QTest::newRow("a wrong display")
            << u"DISPLAY"_s << u":bogus"_s << QByteArray("could not connect to display :bogus");
        QTest::newRow("no Wayland display")
            << u"QT_QPA_PLATFORM"_s << u"wayland"_s
            << QByteArray("Failed to create wl_display (No such file or directory)");
        QTest::newRow("an unknown platform")
            << u"QT_QPA_PLATFORM"_s << u"bogus"_s
            << QByteArray("Could not find the Qt platform plugin \"bogus\" in \"\"");
    }
    void noDisplayEndsWithApplicationErrorAndStatusOne() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QByteArray, reason);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s})
            environment.remove(name);
        if (!value.isNull()) environment.insert(variable, value);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForFinished(10'000));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(program.readAllStandardError(), "Application Error: " + reason + '\n');
    }

    // However tight the address-space limit, the program shows its window, or ends at once with
    // "Application Error" and status 1: it never aborts, crashes or hangs half way.
    void startingUnderAnAddressSpaceLimitShowsTheWindowOrEndsWithStatusOne_data() {
        QTest::addColumn<int>("mib");
        for (const int mib : {100, 140, 180, 220, 260, 300, 380})
            QTest::addRow("%d MiB", mib) << mib;
    }
    void startingUnderAnAddressSpaceLimitShowsTheWindowOrEndsWithStatusOne() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves terabytes of address space before the program starts");
#endif
        QFETCH(int, mib);
        const rlim_t limit = rlim_t(mib) << 20;
        QProcess program;
        program.setChildProcessModifier([limit] {
            const rlimit lowered{limit, limit};
            setrlimit(RLIMIT_AS, &lowered);
        });
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        std::optional<xcb_window_t> window, box;
        for (int wait = 0; wait < 100 && !window && !box; ++wait) {
            if (program.waitForFinished(100)) break;
            window = server.WaitForWindow("Converter", 0ms);
            box = server.WaitForWindow("Application Error", 0ms);
        }
        if (window) return CloseAndExpectStatusZero(program, server, *window);
        if (box) server.Close(*box);
        QVERIFY2(program.state() == QProcess::NotRunning || program.waitForFinished(10'000),
                 "neither a window nor the end came");
        const QByteArray errors = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        QVERIFY2(errors.contains("Application Error: "), errors.constData());
    }

    // Another program reading a selection far bigger than the memory left takes it whole: the
    // program makes its text an increment at a time, and needs no room for all of it. The program
    // goes on with both its areas, whose selections other programs then take as before.
    void aSelectionBiggerThanTheMemoryLeftGoesOverWhole() {
        SKIP_UNDER_ADDRESS_SANITIZER();
        Tool tool(480);
        QVERIFY(tool.Start());
        const QByteArray input = QByteArray("0123456789abcdef").repeated(1 << 20);
        const auto owner = tool.Offer(input);
        QVERIFY(owner);
        Keys({u"ctrl+v"_s});
        tool.Click(kAsciiToBinary);  // 151 MB of digits
        tool.Click(kOutputArea);
        Keys({u"ctrl+a"_s, u"ctrl+c"_s});

        const QByteArray digits =
            QByteArray::fromStdString(*converter::TextToBinary({input.toStdString()})) + '\n';
        for (const QString& selection : {u"primary"_s, u"clipboard"_s}) {
            const auto handedOver = Output(u"xclip"_s, {u"-o"_s, u"-selection"_s, selection});
            QVERIFY2(handedOver == digits,
                     qPrintable(u"%1 bytes of %2 were handed over"_s
                                    .arg(handedOver.value_or(QByteArray()).size())
                                    .arg(digits.size())));
            QVERIFY2(!tool.CloseBox(1s), "a box came up");
            if (!tool.Running()) QFAIL(qPrintable(tool.HowItEnded()));
        }

        // Both areas still hold their texts: the first codes of each, selected, go over.
        Keys({u"ctrl+Home"_s, u"shift+Right"_s, u"shift+Right"_s, u"shift+Right"_s,
              u"shift+Right"_s, u"shift+Right"_s, u"shift+Right"_s, u"shift+Right"_s,
              u"shift+Right"_s});
        QVERIFY(PrimaryComesToHold("00110000"));
        tool.Click(kInputArea);
        Keys({u"ctrl+Home"_s, u"shift+Right"_s, u"shift+Right"_s, u"shift+Right"_s});
        QVERIFY(PrimaryComesToHold("012"));
        tool.CloseAndExpectStatusZero();
    }

    // Another program's text comes over code for code, each kind of line break one break, a
    // character of the code page as itself and one beyond it as "?".
    void aPasteFromAnotherProgramIsExact() {
        Tool tool;
        QVERIFY(tool.Start());
        const QByteArray lines = QByteArray("abc\r\nde\nf\rg\xC3\xA9\xE2\x82\xAC\xE2\x9C\x93 ");
        const auto owner = tool.Offer(lines.repeated(40000));
        QVERIFY(owner);
        Keys({u"ctrl+v"_s, u"ctrl+a"_s});
        QVERIFY(
            PrimaryComesToHold(QByteArray("abc\nde\nf\ng\xC3\xA9\xE2\x82\xAC? ").repeated(40000)));
        tool.CloseAndExpectStatusZero();
    }

    // A paste too big for the memory left is refused with the box, and what it took goes back:
    // under the same limit, presses and a small paste then work as before.
    void aPasteTooBigForTheMemoryLeftIsRefusedAndItsMemoryGoesBack() {
        SKIP_UNDER_ADDRESS_SANITIZER();
        Tool tool(300);
        QVERIFY(tool.Start());
        {
            const auto owner = tool.Offer(QByteArray(64 << 20, 'c'));
            QVERIFY(owner);
            Keys({u"ctrl+v"_s});
            QVERIFY2(tool.CloseBox(), "no box told of the refusal");
        }
        tool.Click(kAsciiToBinary);
        QVERIFY2(!tool.CloseBox(1s), "a press on an empty input was refused");
        const auto owner = tool.Offer("x");
        QVERIFY(owner);
        tool.Click(kInputArea);
        Keys({u"ctrl+v"_s});
        tool.Click(kAsciiToHex);
        tool.Click(kOutputArea);
        Keys({u"ctrl+a"_s});
        QVERIFY(PrimaryComesToHold("0x78\n"));
        QVERIFY2(!tool.CloseBox(0ms), "a later press or paste was refused");
        tool.CloseAndExpectStatusZero();
    }

    // Qt's own options would rename, move or re-host the window; the program takes none.
    void qtsOptionsChangeNothing_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("window title") << QStringList{u"-qwindowtitle"_s, u"Hacked"_s};
        QTest::newRow("window geometry") << QStringList{u"-qwindowgeometry"_s, u"300x200+10+10"_s};
        QTest::newRow("platform") << QStringList{u"-platform"_s, u"offscreen"_s};
        QTest::newRow("display") << QStringList{u"-display"_s, u":bogus"_s};
        QTest::newRow("help") << QStringList{u"--help"_s};
    }
    void qtsOptionsChangeNothing() {
        QFETCH(QStringList, arguments);
        QProcess program;
        program.start(QStringLiteral(CONVERTER_PROGRAM), arguments);
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        // No window manager frames the window: its client area stands at the window's place.
        QCOMPARE(server.Geometry(*window), QRect(166, 143, 431, 394));
        CloseAndExpectStatusZero(program, server, *window);
    }

    // The title shows where the desktop lists the program, and follows the name it was started
    // by, not the file a link leads to.
    void theTitleIsTheNameTheProgramWasStartedBy_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("title");
        QTest::newRow("the program itself") << QString() << QByteArray("converter");
        QTest::newRow("a link") << u"Linked.Name"_s << QByteArray("Linked");
        QTest::newRow("an upper-case link") << u"TOOL.EXE"_s << QByteArray("Tool");
    }
    void theTitleIsTheNameTheProgramWasStartedBy() {
        QFETCH(QString, link);
        QFETCH(QByteArray, title);
        QTemporaryDir folder;
        QString startedBy = QStringLiteral(CONVERTER_PROGRAM);
        if (!link.isNull()) {
            startedBy = folder.filePath(link);
            QVERIFY(QFile::link(QStringLiteral(CONVERTER_PROGRAM), startedBy));
        }
        QProcess program;
        program.start(startedBy, {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        QCOMPARE(server.IconNameOf(*window), title);
        // The desktop finds the program's entry by the class, whatever the name started.
        QVERIFY(server.ClassOf(*window).endsWith(QByteArray("org.converterdevs.Converter", 28)));
        CloseAndExpectStatusZero(program, server, *window);
    }

    // Docks and task switchers take the window's icon at the size they show: it comes at every
    // size of the desktop's theme, each the very picture the theme's folder of that size holds.
    void theWindowsIconComesAtEverySizeOfTheTheme() {
        QProcess program;
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        XServer server;
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        // The window exists, under its title, a moment before the program gives it its icons.
        QList<QImage> icons = server.IconsOf(*window);
        for (int attempt = 0; attempt < 50 && icons.size() < 8; ++attempt) {
            QTest::qWait(100);
            icons = server.IconsOf(*window);
        }
        QList<int> sizes;
        for (const QImage& icon : icons) {
            QCOMPARE(icon.width(), icon.height());
            sizes.append(icon.width());
        }
        std::sort(sizes.begin(), sizes.end());
        qInfo() << "_NET_WM_ICON sizes:" << sizes;
        QCOMPARE(sizes, (QList<int>{16, 22, 24, 32, 48, 64, 128, 256}));
        for (const QImage& icon : icons) {
            const int size = icon.width();
            const QImage theme(
                u"%1/%2x%2/org.converterdevs.Converter.png"_s.arg(QStringLiteral(THEME_ICONS))
                    .arg(size));
            QCOMPARE(theme.size(), icon.size());
            // The window's icon is premultiplied on its way: compare colours as they blend.
            const QImage expected = theme.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            const QImage actual = icon.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
                    QVERIFY2(qAbs(qRed(a) - qRed(e)) <= 1 && qAbs(qGreen(a) - qGreen(e)) <= 1 &&
                                 qAbs(qBlue(a) - qBlue(e)) <= 1 && qAbs(qAlpha(a) - qAlpha(e)) <= 1,
                             qPrintable(u"%1 px, at %2,%3"_s.arg(size).arg(x).arg(y)));
                }
            }
        }
        CloseAndExpectStatusZero(program, server, *window);
    }

    // An X11 desktop announces its density as Xft.dpi; the window grows with it, in both
    // directions alike, to about dpi / 96 times its size at 96 pixels per inch.
    void theWindowGrowsWithTheDisplaysDensity_data() {
        QTest::addColumn<int>("dpi");
        QTest::newRow("96") << 96;
        QTest::newRow("144") << 144;
        QTest::newRow("192") << 192;
    }
    void theWindowGrowsWithTheDisplaysDensity() {
        QFETCH(int, dpi);
        XServer server;
        server.SetResources("Xft.dpi:\t" + QByteArray::number(dpi) + '\n');
        const auto noResources = qScopeGuard([&] { server.SetResources({}); });
        QProcess program;
        program.start(QStringLiteral(CONVERTER_PROGRAM), {});
        QVERIFY(program.waitForStarted());
        const auto window = server.WaitForWindow("Converter", 10s);
        QVERIFY2(window, "the window did not appear");
        const QSize size = server.Geometry(*window).size();
        qInfo("%d dpi: client area %dx%d", dpi, size.width(), size.height());
        if (dpi == 96) QCOMPARE(size, QSize(431, 394));
        const double expected = dpi / 96.0;
        const double across = size.width() / 431.0, down = size.height() / 394.0;
        QVERIFY2(across > expected * 0.94 && across < expected * 1.06,
                 qPrintable(QString::number(across)));
        QVERIFY2(qAbs(across - down) < 0.01, qPrintable(QString::number(down)));
        CloseAndExpectStatusZero(program, server, *window);
    }
};

CONVERTER_TEST_MAIN(ProgramTest)
#include "ProgramTest.moc"
