// The "Converter" window driven as a user drives it: real key and mouse events on a real X
// server.

#include <malloc.h>
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <array>
#include <random>

#include "Application.h"
#include "Button.h"
#include "CodePage.h"
#include "Driving.h"
#include "Main.h"
#include "Memo.h"
#include "Memory.h"
#include "Reference.h"
#include "TestMain.h"

using namespace Qt::Literals::StringLiterals;

Q_DECLARE_METATYPE(converter::Conversion)

namespace {

// Lowers the address-space limit to what the process now uses and `headroom` more, for as long
// as it lives.
class AddressSpaceLimit {
public:
    explicit AddressSpaceLimit(rlim_t headroom) {
        // What the allocator keeps of memory freed by earlier tests would be room under the
        // limit that no new mapping needs.
        malloc_trim(0);
        getrlimit(RLIMIT_AS, &saved_);
        QFile statm(u"/proc/self/statm"_s);
        statm.open(QIODevice::ReadOnly);
        const rlim_t used = statm.readAll().split(' ').first().toULongLong() * getpagesize();
        rlimit lowered = saved_;
        lowered.rlim_cur = used + headroom;
        setrlimit(RLIMIT_AS, &lowered);
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &saved_); }

private:
    rlimit saved_;
};

// Has the memory checks see a system with `available` bytes available and no other limit, for
// as long as it lives.
class FakeAvailableMemory {
public:
    explicit FakeAvailableMemory(std::size_t available) {
        QDir(folder_.path()).mkpath(u"proc"_s);
        QFile meminfo(folder_.filePath(u"proc/meminfo"_s));
        meminfo.open(QIODevice::WriteOnly);
        meminfo.write("MemAvailable:   " + QByteArray::number(qulonglong(available / 1024)) +
                      " kB\n");
        meminfo.close();
        memory::UseSystemRoot(folder_.path().toStdString());
    }
    ~FakeAvailableMemory() { memory::UseSystemRoot("/"); }
    FakeAvailableMemory(const FakeAvailableMemory&) = delete;
    FakeAvailableMemory& operator=(const FakeAvailableMemory&) = delete;

private:
    QTemporaryDir folder_;
};

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Presses the button and gives the text of the box the press showed, which it dismisses; empty
// when there was none.
// Does `act`, and gives the text of the error box it shows, which is then closed, or nothing.
template <typename Act>
QString ActAndTakeBox(Act act) {
    QString boxText;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    closer.start(0);
    act();
    return boxText;
}

QString PressAndTakeBox(QWidget& window, const QString& caption) {
    return ActAndTakeBox([&] { Press(window, caption); });
}

}  // namespace

class WindowTest : public WindowFixture {
    Q_OBJECT

private:
    TButton* Button(const char* name) { return window_->findChild<TButton*>(name); }

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // ---- The window and its controls ----

    void windowIsFixedAndPlaced() {
        QCOMPARE(window_->windowTitle(), u"Converter"_s);
        QCOMPARE(window_->size(), QSize(431, 394));
        QCOMPARE(window_->minimumSize(), QSize(431, 394));
        QCOMPARE(window_->maximumSize(), QSize(431, 394));
        QCOMPARE(window_->frameGeometry().topLeft(), QPoint(166, 143));
        const Qt::WindowFlags flags = window_->windowFlags();
        QVERIFY(flags & Qt::WindowSystemMenuHint);
        QVERIFY(flags & Qt::WindowMinimizeButtonHint);
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
        QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
        QCOMPARE(window_->font().pixelSize(), 11);
    }

    // The busy pointer is made ready as the window first shows, and the window shows with the
    // ordinary pointer all the same, an I-beam over the text areas, and no busy pointer set.
    void theWindowShowsWithTheOrdinaryPointer() {
        QCOMPARE(window_->cursor().shape(), Qt::ArrowCursor);
        for (TMemo* area : {input_, output_})
            QCOMPARE(area->viewport()->cursor().shape(), Qt::IBeamCursor);
        QVERIFY(!QGuiApplication::overrideCursor());
    }

    void iconAndColoursComeFromTheApplication() {
        const QIcon icon = QApplication::windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes, (QList<QSize>{{16, 16}, {22, 22}, {24, 24}, {32, 32}}));
        const QImage picture = icon.pixmap(32).toImage();
        QSet<QRgb> colours;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x)
                colours.insert(picture.pixel(x, y));
        }
        QVERIFY(colours.size() <= 16);
        QCOMPARE(window_->windowIcon().cacheKey(), icon.cacheKey());
        // The desktop theme's colours: the window's face and the text areas' base.
        QCOMPARE(window_->backgroundRole(), QPalette::Window);
        QCOMPARE(input_->viewport()->backgroundRole(), QPalette::Base);
    }

    void controlsStandWhereTheLayoutPutsThem_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("Memo1") << u"Memo1"_s << QRect(8, 8, 417, 137) << QString();
        QTest::newRow("Memo2") << u"Memo2"_s << QRect(8, 224, 417, 137) << QString();
        QTest::newRow("Button1") << u"Button1"_s << QRect(8, 160, 129, 25) << u"ASCII >> BINARY"_s;
        QTest::newRow("Button2") << u"Button2"_s << QRect(8, 184, 129, 25) << u"BINARY >> ASCII"_s;
        QTest::newRow("Button3") << u"Button3"_s << QRect(152, 184, 129, 25) << u"HEX >> ASCII"_s;
        QTest::newRow("Button4") << u"Button4"_s << QRect(152, 160, 129, 25) << u"ASCII >> HEX"_s;
        QTest::newRow("Button5") << u"Button5"_s << QRect(296, 160, 129, 25)
                                 << u"ASCII >> NONSENS"_s;
        QTest::newRow("Button6") << u"Button6"_s << QRect(296, 184, 129, 25)
                                 << u"NONSENS >> ASCII"_s;
        QTest::newRow("Button7") << u"Button7"_s << QRect(8, 368, 33, 17) << u"Clear"_s;
    }
    void controlsStandWhereTheLayoutPutsThem() {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto* control = window_->findChild<QWidget*>(name);
        QVERIFY(control);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->font(), window_->font());
        if (auto* button = qobject_cast<TButton*>(control)) {
            QCOMPARE(button->text(), caption);
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
            QVERIFY(button->shortcut().isEmpty());
        }
    }

    // The one place where the table of buttons, which the window, its tests and the press
    // benchmark read, is held to the names, captions and conversions written out.
    void eachButtonHasItsCaptionAndConversion() {
        using namespace converter;
        const struct {
            const char* name;
            QString caption;
            Conversion convert;
            Conversion notation;
        } expected[] = {
            {"Button1", u"ASCII >> BINARY"_s, &TextToBinary, nullptr},
            {"Button2", u"BINARY >> ASCII"_s, &BinaryToText, &TextToBinary},
            {"Button3", u"HEX >> ASCII"_s, &HexToText, &TextToHex},
            {"Button4", u"ASCII >> HEX"_s, &TextToHex, nullptr},
            {"Button5", u"ASCII >> NONSENS"_s, &TextToNonsens, nullptr},
            {"Button6", u"NONSENS >> ASCII"_s, &NonsensToText, &TextToNonsens},
            {"Button7", u"Clear"_s, nullptr, nullptr},
        };
        QCOMPARE(std::size(kButtons), std::size(expected));
        for (std::size_t i = 0; i < std::size(expected); ++i) {
            const ButtonRole& role = kButtons[i];
            QCOMPARE(QLatin1StringView(role.name), QLatin1StringView(expected[i].name));
            QCOMPARE(QLatin1StringView(role.caption), expected[i].caption);
            QVERIFY2(role.convert == expected[i].convert, expected[i].name);
            QVERIFY2(role.notation == expected[i].notation, expected[i].name);
            QCOMPARE(Button(expected[i].name)->text(), expected[i].caption);
        }
    }

    void textAreasScrollOnlyUpAndDown() {
        for (TMemo* memo : {input_, output_}) {
            QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
            QVERIFY(memo->PlainText().isEmpty());
        }
        QCOMPARE(input_->accessibleName(), u"input text"_s);
        QCOMPARE(output_->accessibleName(), u"output text"_s);
    }

    // The lower row of buttons overlaps the upper one by a pixel row; the later-made lies on top.
    void laterControlsLieOnTopWhereTheyOverlap_data() {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QString>("onTop");
        QTest::newRow("left") << QPoint(50, 184) << u"Button2"_s;
        QTest::newRow("middle") << QPoint(200, 184) << u"Button3"_s;
        QTest::newRow("right") << QPoint(350, 184) << u"Button6"_s;
    }
    void laterControlsLieOnTopWhereTheyOverlap() {
        QFETCH(QPoint, point);
        QFETCH(QString, onTop);
        QCOMPARE(window_->childAt(point)->objectName(), onTop);
    }

    void focusStartsInTheInputAreaAndTabFollowsTheNumbers() {
        QCOMPARE(QApplication::focusWidget(), input_);
        const QStringList order{u"Memo2"_s,   u"Button1"_s, u"Button2"_s,
                                u"Button3"_s, u"Button4"_s, u"Button5"_s,
                                u"Button6"_s, u"Button7"_s, u"Memo1"_s};
        for (const QString& next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
        QVERIFY(input_->PlainText().isEmpty());
        QVERIFY(output_->PlainText().isEmpty());
    }

    void focusedButtonIsPressedBySpaceAndEnter_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("space") << int(Qt::Key_Space);
        QTest::newRow("enter") << int(Qt::Key_Return);
        QTest::newRow("keypad enter") << int(Qt::Key_Enter);
    }
    void focusedButtonIsPressedBySpaceAndEnter() {
        QFETCH(int, key);
        Type(input_, {u"Hi"_s});
        TButton* hex = Button("Button4");
        hex->setFocus();
        QTest::keyClick(hex, Qt::Key(key));
        QCOMPARE(output_->PlainText(), u"0x48 0x69\n"_s);
    }

    // ---- What each button does ----

    void eachButtonConvertsWhatIsTyped_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("to binary") << u"ASCII >> BINARY"_s << QStringList{u"Hi"_s, u"A"_s}
                                   << u"01001000 01101001 00001101 01000001\n"_s;
        QTest::newRow("from binary")
            << u"BINARY >> ASCII"_s << QStringList{u"0100 1000"_s, u"01101001"_s} << u"Hi\n"_s;
        QTest::newRow("to hex") << u"ASCII >> HEX"_s << QStringList{u"A"_s, u"B"_s}
                                << u"0x41 0x0D 0x42\n"_s;
        QTest::newRow("from hex") << u"HEX >> ASCII"_s << QStringList{u"0x48 0x"_s, u"69"_s}
                                  << u"Hi\n"_s;
        QTest::newRow("to symbols")
            << u"ASCII >> NONSENS"_s << QStringList{u"  Hi  "_s} << u"!!)!%!\n"_s;
        QTest::newRow("from symbols")
            << u"NONSENS >> ASCII"_s << QStringList{u"!!) !%"_s, u"!"_s} << u"Hi\n"_s;
        QTest::newRow("windows-1252")
            << u"ASCII >> HEX"_s << QStringList{u"€é"_s} << u"0x80 0xE9\n"_s;
        QTest::newRow("outside the code page")
            << u"ASCII >> HEX"_s << QStringList{u"a😀"_s} << u"0x61 0x3F\n"_s;
    }
    void eachButtonConvertsWhatIsTyped() {
        QFETCH(QString, caption);
        QFETCH(QStringList, typed);
        QFETCH(QString, shown);
        Type(input_, typed);
        Press(*window_, caption);
        QCOMPARE(output_->PlainText(), shown);
        // What the input area shows is what converts: a character outside the code page is "?".
        QCOMPARE(input_->PlainText(), typed.join(u'\n').replace(u"😀"_s, u"?"_s));
        Press(*window_, caption);
        QCOMPARE(output_->PlainText(), shown);
    }

    void emptyInputEmptiesTheOutputButForBinary_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shown");
        QTest::newRow("to binary keeps the output") << u"ASCII >> BINARY"_s << u"typed"_s;
        for (const QString& caption : {u"BINARY >> ASCII"_s, u"HEX >> ASCII"_s, u"ASCII >> HEX"_s,
                                       u"ASCII >> NONSENS"_s, u"NONSENS >> ASCII"_s}) {
            QTest::newRow(qPrintable(caption)) << caption << u"\n"_s;
        }
    }
    void emptyInputEmptiesTheOutputButForBinary() {
        QFETCH(QString, caption);
        QFETCH(QString, shown);
        Type(output_, {u"typed"_s});
        Press(*window_, caption);
        QCOMPARE(output_->PlainText(), shown);
    }

    // An output too big for undo is let go before a press makes its result; an empty input gives
    // "ASCII >> BINARY" no result, and the output stays, however big.
    void emptyInputKeepsABigOutputForBinary() {
        output_->Lines().Add(converter::Text(kUndoMemory + 10, 'a'));
        Press(*window_, u"ASCII >> BINARY"_s);
        QCOMPARE(output_->Size(), kUndoMemory + 11);
        QCOMPARE(output_->Text(0, 3), u"aaa"_s);
    }

    void aPressReplacesWhatWasTypedIntoTheOutput() {
        Type(input_, {u"Hi"_s});
        Press(*window_, u"ASCII >> HEX"_s);
        Type(output_, {u"more"_s, u"lines"_s});
        Press(*window_, u"ASCII >> BINARY"_s);
        QCOMPARE(output_->PlainText(), u"01001000 01101001\n"_s);
        QCOMPARE(output_->Lines().Count(), std::size_t(1));
    }

    void clearEmptiesBothAreas() {
        Press(*window_, u"Clear"_s);
        QVERIFY(input_->PlainText().isEmpty());
        QVERIFY(output_->PlainText().isEmpty());
        Type(input_, {u"Hi"_s, u""_s});
        Press(*window_, u"ASCII >> HEX"_s);
        Press(*window_, u"Clear"_s);
        QVERIFY(input_->PlainText().isEmpty());
        QVERIFY(output_->PlainText().isEmpty());
        QCOMPARE(input_->Lines().Count(), std::size_t(0));
    }

    // ---- The lines the engine is given ----

    void linesAreTheUsersLines_data() {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("one line") << QStringList{u"Hi"_s} << QStringList{u"Hi"_s};
        QTest::newRow("one break") << QStringList{u""_s, u""_s} << QStringList{u""_s};
        QTest::newRow("two breaks")
            << QStringList{u""_s, u""_s, u""_s} << QStringList{u""_s, u""_s};
        QTest::newRow("final break") << QStringList{u"a"_s, u""_s} << QStringList{u"a"_s};
        QTest::newRow("inner empty line")
            << QStringList{u"a"_s, u""_s, u"b"_s} << QStringList{u"a"_s, u""_s, u"b"_s};
    }
    void linesAreTheUsersLines() {
        QFETCH(QStringList, typed);
        QFETCH(QStringList, lines);
        Type(input_, typed);
        const TMemoLines list = input_->Lines();
        QCOMPARE(list.Count(), std::size_t(lines.size()));
        for (std::size_t i = 0; i < list.Count(); ++i) {
            QCOMPARE(codepage::FromCodes(list[i]), lines[qsizetype(i)]);
        }
    }

    void shiftEnterBreaksALineLikeEnter() {
        input_->setFocus();
        QTest::keyClicks(input_, u"A"_s);
        QTest::keyClick(input_, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(input_, u"B"_s);
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), u"0x41 0x0D 0x42\n"_s);
    }

    void aWrappedLineConvertsAsOneLine_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<converter::Conversion>("convert");
        for (const ButtonRole& button : kButtons) {
            if (!button.convert || button.ReadsBack()) continue;
            const QString caption = QLatin1StringView(button.caption);
            QTest::newRow(qPrintable(caption)) << caption << button.convert;
        }
    }
    void aWrappedLineConvertsAsOneLine() {
        QFETCH(QString, caption);
        QFETCH(converter::Conversion, convert);
        const QString line = u"wrap me "_s.repeated(40);
        Type(input_, {line});
        QVERIFY(input_->RowStartsOfLine(0).size() > 2);
        Press(*window_, caption);
        const converter::Text asOneLine = *convert({codepage::ToCodes(line)});
        QCOMPARE(output_->PlainText(), QString::fromStdString(asOneLine) + u'\n');
    }

    // ---- What the output area shows ----

    void aResultShowsWholePastCodeZero() {
        Type(input_, {u"00000000 01001000 01101001"_s});
        Press(*window_, u"BINARY >> ASCII"_s);
        QCOMPARE(output_->PlainText(), u"␀Hi\n"_s);
    }

    void lineBreakCodesInAResultShowAsLineBreaks() {
        Type(input_, {u"41 0D0A 42 0D 43 0A 44"_s});
        Press(*window_, u"HEX >> ASCII"_s);
        QCOMPARE(output_->PlainText(), u"A\nB\nC\nD\n"_s);
        QCOMPARE(output_->Lines().Count(), std::size_t(4));
    }

    // A big text read back comes from the engine's threads in parts, each folded where it was
    // written: the area holds them one after another as one text, a line for each line break.
    void aBigTextReadBackHoldsItsLinesAsOneText() {
        std::mt19937 random(5);
        converter::Text text;
        while (text.size() < (std::size_t{2} << 20)) {
            text.append(random() % 90, static_cast<char>('a' + random() % 26));
            text += std::array<const char*, 3>{"\r", "\n", "\r\n"}[random() % 3];
        }
        text += 'z';
        const converter::Text folded = reference::FoldedLineBreaks(text);
        input_->Lines().Add(*converter::TextToHex({text}));
        Press(*window_, u"HEX >> ASCII"_s);
        converter::Text shown;
        for (const std::string_view stretch : output_->Lines().Text().views)
            shown += stretch;
        QCOMPARE(shown.size(), folded.size());
        QVERIFY(shown == folded);
        QCOMPARE(output_->Lines().Count(),
                 static_cast<std::size_t>(std::count(folded.begin(), folded.end(), '\r')) + 1);
    }

    // Every code but the two line breaks, pasted as its character, written as hexadecimal,
    // read back, copied from the output area into the input area and written again.
    void everyCodeGoesThroughTheAreasAndBack() {
        converter::Text codes;
        for (int code = 0; code < 256; ++code) {
            if (code != '\r' && code != '\n') codes.push_back(static_cast<char>(code));
        }
        const converter::Text hex = *converter::TextToHex({codes});
        Paste(input_, codepage::FromCodes(codes));
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), QString::fromStdString(hex) + u'\n');

        Press(*window_, u"Clear"_s);
        Paste(input_, QString::fromStdString(hex));
        Press(*window_, u"HEX >> ASCII"_s);
        const QString shown = Copy(output_);
        QCOMPARE(shown, codepage::FromCodes(codes) + u'\n');

        Press(*window_, u"Clear"_s);
        Paste(input_, shown.chopped(1));
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), QString::fromStdString(hex) + u'\n');
    }

    // Megabytes of text mostly outside the code page: CJK, an emoji (a surrogate pair), a
    // combining mark, right-to-left letters and a lone surrogate, each read as one "?".
    void aBigPasteOutsideTheCodePageConverts() {
        const QString line = u"aé漢😀e\u0301שׁ"_s + QChar(0xdc00) + u"z"_s;
        const QString items = u"0x61 0xE9 0x3F 0x3F 0x65 0x3F 0x3F 0x3F 0x3F 0x7A"_s;
        const int lines = 200'000;
        QStringList pasted(lines, line);
        Paste(input_, pasted.join(u'\n'));
        QCOMPARE(input_->Lines().Count(), std::size_t(lines));

        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), QStringList(lines, items).join(u" 0x0D "_s) + u'\n');
        for (const char* caption : {"ASCII >> BINARY", "BINARY >> ASCII", "HEX >> ASCII",
                                    "ASCII >> NONSENS", "NONSENS >> ASCII"}) {
            Press(*window_, QString::fromLatin1(caption));
            QVERIFY2(output_->PlainText().size() > 1, caption);
        }
        QCOMPARE(input_->Lines().Count(), std::size_t(lines));
        QCOMPARE(codepage::FromCodes(input_->Lines()[lines - 1]),
                 codepage::FromCodes(codepage::ToCodes(line)));

        Press(*window_, u"Clear"_s);
        QVERIFY(input_->PlainText().isEmpty());
        QVERIFY(output_->PlainText().isEmpty());
    }

    void closingWorksWhileBothAreasHoldMegabytes() {
        const QString text = (u"0x41 "_s.repeated(15) + u'\n').repeated(50'000);
        Paste(input_, text);
        Press(*window_, u"ASCII >> BINARY"_s);
        QVERIFY(output_->Size() > 20'000'000);
        QVERIFY(window_->close());
        QVERIFY(!window_->isVisible());
    }

    // ---- Errors ----

    // A conversion that cannot get its memory shows "Out of memory." in the box, and the window
    // goes on working with the user's text intact.
    void runningOutOfMemoryIsReportedAndTheWindowGoesOn() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer ends the process where an allocation fails");
#endif
        const QString typed = (u"0x41 "_s.repeated(15) + u'\n').repeated(100'000);
        Paste(input_, typed);
        QString boxText, boxTitle;
        QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons boxButtons;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            boxText = box->text();
            boxTitle = box->windowTitle();
            boxIcon = box->icon();
            boxButtons = box->standardButtons();
            QTest::keyClick(box, Qt::Key_Return);
        });
        {
            // Binary needs nine bytes a code, where the reading side needs a few in all.
            AddressSpaceLimit limit(64 << 20);
            Press(*window_, u"ASCII >> BINARY"_s);
        }
        QCOMPARE(boxText, u"Out of memory."_s);
        QCOMPARE(boxTitle, qobject_cast<TApplication*>(qApp)->Title());
        QCOMPARE(boxIcon, QMessageBox::Critical);
        QCOMPARE(boxButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(input_->PlainText(), typed);

        Press(*window_, u"HEX >> ASCII"_s);
        QCOMPARE(output_->PlainText().size(), 1'500'000 + 1);
        QVERIFY(output_->PlainText().startsWith(u"AAAA"_s));
    }

    // With 4 MiB to spare beyond the margin, a 1 MiB input converts where its result needs less:
    // 9 MiB to binary, 5 to hex, 3 to symbols, at most half a MiB back.
    void aPressWhoseResultCannotFitIsRefusedAtOnce_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("fits");
        QTest::newRow("to binary") << u"ASCII >> BINARY"_s << false;
        QTest::newRow("to hex") << u"ASCII >> HEX"_s << false;
        QTest::newRow("to symbols") << u"ASCII >> NONSENS"_s << true;
        QTest::newRow("from binary") << u"BINARY >> ASCII"_s << true;
        QTest::newRow("from hex") << u"HEX >> ASCII"_s << true;
        QTest::newRow("from symbols") << u"NONSENS >> ASCII"_s << true;
    }
    void aPressWhoseResultCannotFitIsRefusedAtOnce() {
        QFETCH(QString, caption);
        QFETCH(bool, fits);
        input_->Lines().Add(converter::Text(kMiB, 'A'));
        Type(output_, {u"typed"_s});
        {
            const FakeAvailableMemory available(memory::kMargin + 4 * kMiB);
            QCOMPARE(PressAndTakeBox(*window_, caption), fits ? QString() : u"Out of memory."_s);
        }
        QCOMPARE(input_->Size(), kMiB + 1);
        if (fits) {
            QVERIFY(output_->PlainText() != u"typed"_s);
        } else {
            QCOMPARE(output_->PlainText(), u"typed"_s);
        }
    }

    // A paste asks for the codes and the lines it makes before it makes them: 8 MiB of text in
    // lines of 7 need 8 MiB and a start for each line.
    void aPasteThatCannotFitIsRefusedAtOnce_data() {
        QTest::addColumn<std::size_t>("spare");
        QTest::addColumn<bool>("fits");
        QTest::newRow("4 MiB to spare") << 4 * kMiB << false;
        QTest::newRow("12 MiB to spare") << 12 * kMiB << false;
        QTest::newRow("32 MiB to spare") << 32 * kMiB << true;
    }
    void aPasteThatCannotFitIsRefusedAtOnce() {
        QFETCH(std::size_t, spare);
        QFETCH(bool, fits);
        Type(input_, {u"kept"_s});
        const QString pasted = u"abcdef\n"_s.repeated(qsizetype(kMiB) + qsizetype(kMiB) / 7);
        QApplication::clipboard()->setText(pasted);
        input_->setFocus();
        {
            const FakeAvailableMemory available(memory::kMargin + spare);
            QCOMPARE(
                ActAndTakeBox([&] { QTest::keyClick(input_, Qt::Key_V, Qt::ControlModifier); }),
                fits ? QString() : u"Out of memory."_s);
        }
        QCOMPARE(input_->Size(), fits ? 4 + std::size_t(pasted.size()) : 4);
    }

    // An output bigger than undo keeps is given back before the new result is made, so that the
    // press needs room for one result only; a kept one stays and needs room beside it.
    void anOutputTooBigForUndoMakesRoomForTheResult_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<std::size_t>("inputAtPress");
        QTest::addColumn<bool>("fits");
        // Binary of 8 MiB, 72 MiB, over the cap: the 40 MiB hex result takes its place.
        QTest::newRow("released") << u"ASCII >> BINARY"_s << 8 * kMiB << true;
        // Hex of 8 MiB, 40 MiB, is kept for undo: the 40 MiB result does not fit beside it.
        QTest::newRow("kept") << u"ASCII >> HEX"_s << 8 * kMiB << false;
        // 72 MiB go, but the hex result of 32 MiB of input needs 160.
        QTest::newRow("too big even so") << u"ASCII >> BINARY"_s << 32 * kMiB << false;
    }
    void anOutputTooBigForUndoMakesRoomForTheResult() {
        QFETCH(QString, before);
        QFETCH(std::size_t, inputAtPress);
        QFETCH(bool, fits);
        input_->Lines().Add(converter::Text(8 * kMiB, 'A'));
        Press(*window_, before);
        const QString shownBefore = output_->PlainText();
        if (inputAtPress != 8 * kMiB) {
            input_->Clear();
            input_->Lines().Add(converter::Text(inputAtPress, 'A'));
        }
        {
            const FakeAvailableMemory available(memory::kMargin + kMiB);
            QCOMPARE(PressAndTakeBox(*window_, u"ASCII >> HEX"_s),
                     fits ? QString() : u"Out of memory."_s);
        }
        if (fits) {
            QCOMPARE(output_->Size(), 5 * inputAtPress - 1 + 1);
            QVERIFY(output_->PlainText().startsWith(u"0x41 0x41"_s));
        } else {
            QCOMPARE(output_->PlainText(), shownBefore);
        }
    }

    // The output area indexes the lines of a result, which for a reader's result may be one a
    // code: a MiB of line breaks needs more than twice the room of a MiB of letters.
    void aResultOfManyLinesNeedsRoomForTheirIndex_data() {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("fits");
        QTest::newRow("letters") << QByteArray("41") << true;
        QTest::newRow("line feeds") << QByteArray("0A") << false;
    }
    void aResultOfManyLinesNeedsRoomForTheirIndex() {
        QFETCH(QByteArray, item);
        QFETCH(bool, fits);
        input_->Lines().Add(item.repeated(int(kMiB)).toStdString());
        Type(output_, {u"typed"_s});
        {
            const FakeAvailableMemory available(memory::kMargin + 2 * kMiB);
            QCOMPARE(PressAndTakeBox(*window_, u"HEX >> ASCII"_s),
                     fits ? QString() : u"Out of memory."_s);
        }
        QCOMPARE(output_->PlainText() == u"typed"_s, !fits);
    }

    // With no memory left at all, the box still shows: the reserve the program holds is given
    // back for it, and its text was made at start.
    void theBoxShowsWithNoMemoryLeft() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer ends the process where an allocation fails");
#endif
        input_->Lines().Add(converter::Text(kMiB, 'A'));
        QString boxText;
        {
            AddressSpaceLimit limit(0);
            boxText = PressAndTakeBox(*window_, u"ASCII >> BINARY"_s);
        }
        QCOMPARE(boxText, u"Out of memory."_s);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        Press(*window_, u"ASCII >> NONSENS"_s);
        QCOMPARE(output_->Size(), 3 * kMiB + 1);
    }
};

CONVERTER_TEST_MAIN(WindowTest)
#include "WindowTest.moc"
