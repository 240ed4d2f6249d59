// The text areas as an editor: selecting, copying and pasting, undo, wrapping, the codes that
// have no glyph, input methods, assistive technology and big texts, driven with real events on
// a real X server.

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <random>

#include "CodePage.h"
#include "Driving.h"
#include "Main.h"
#include "Memo.h"
#include "TestMain.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void Key(TMemo* memo, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(memo, key, modifiers);
}

// The centre of the character at `offset`, in the viewport's coordinates.
QPoint PointOf(TMemo* memo, std::size_t offset) {
    const QRect here = memo->CaretRectAt(offset);
    const QRect next = memo->CaretRectAt(offset + 1);
    return QPoint((here.x() + next.x()) / 2, here.center().y());
}

}  // namespace

class TextAreaTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // ---- Selecting, copying, cutting and pasting ----

    void keysSelectCutCopyAndPaste() {
        Type(input_, {u"Hello world"_s});
        Key(input_, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input_->SelectedText(), u"world"_s);
        Key(input_, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"world"_s);
        QCOMPARE(input_->PlainText(), u"Hello "_s);

        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"worldHello "_s);

        Key(input_, Qt::Key_Home, Qt::ShiftModifier);
        Key(input_, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), u"world"_s);
        Key(input_, Qt::Key_Delete, Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"Hello "_s);
        Key(input_, Qt::Key_End, Qt::ControlModifier);
        Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"Hello world"_s);
    }

    // A copy keeps every character as the area shows it, each line break "\n".
    void copyGivesTheExactCharacters() {
        Paste(input_, u"a\u00a0b\r\nc\rd\ne\u2028f\u2029g"_s);
        QCOMPARE(input_->Lines().Count(), std::size_t(6));
        QCOMPARE(Copy(input_), u"a\u00a0b\nc\nd\ne\nf\ng"_s);
    }

    void pastingWhatIsNoTextInsertsNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("ctrl+v") << 0;
        QTest::newRow("shift+insert") << 1;
        QTest::newRow("middle click") << 2;
    }
    void pastingWhatIsNoTextInsertsNothing() {
        QFETCH(int, way);
        Type(input_, {u"kept"_s});
        const auto paste = [&] {
            if (way == 0) Key(input_, Qt::Key_V, Qt::ControlModifier);
            if (way == 1) Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
            if (way == 2) QTest::mouseClick(input_->viewport(), Qt::MiddleButton);
        };
        // Nobody owns the clipboard or the selection.
        QApplication::clipboard()->clear(QClipboard::Clipboard);
        QApplication::clipboard()->clear(QClipboard::Selection);
        paste();
        QCOMPARE(input_->PlainText(), u"kept"_s);
        // Only other formats.
        for (auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            auto* data = new QMimeData;
            data->setData(u"application/octet-stream"_s, "\x01\x02");
            QApplication::clipboard()->setMimeData(data, mode);
        }
        paste();
        QCOMPARE(input_->PlainText(), u"kept"_s);
    }

    void theMouseSelects() {
        Type(input_, {u"Hello world"_s, u"second line"_s});
        QTest::mousePress(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 0));
        QTest::mouseMove(input_->viewport(), PointOf(input_, 4));
        QTest::mouseRelease(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 4));
        QCOMPARE(input_->SelectedText(), u"Hell"_s);
        if (QApplication::clipboard()->supportsSelection()) {
            QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), u"Hell"_s);
        }

        QTest::mouseDClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 8));
        QCOMPARE(input_->SelectedText(), u"world"_s);
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 8));
        QCOMPARE(input_->SelectedText(), u"Hello world"_s);

        QTest::mouseClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 14));
        QTest::mouseClick(input_->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          PointOf(input_, 18));
        QCOMPARE(input_->SelectedText(), u"cond"_s);
    }

    void theContextMenuOffersTheEdits() {
        Type(input_, {u"menu"_s});
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            for (QAction* action : menu->actions()) {
                if (!action->isSeparator()) texts << action->text();
            }
            for (QAction* action : menu->actions()) {
                if (action->text() == u"Select All"_s) action->trigger();
            }
            menu->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                input_->viewport()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(input_->viewport(), &event);
        QCOMPARE(texts, (QStringList{u"&Undo"_s, u"&Redo"_s, u"Cu&t"_s, u"&Copy"_s, u"&Paste"_s,
                                     u"Delete"_s, u"Select All"_s}));
        QCOMPARE(input_->SelectedText(), u"menu"_s);
    }

    // ---- Undo and redo ----

    void typingIsUndoneWordByWord() {
        Type(input_, {u"one two"_s});
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one "_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), QString());
        Key(input_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one "_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(input_->PlainText(), u"one two"_s);

        Key(input_, Qt::Key_Backspace);
        Key(input_, Qt::Key_Backspace);
        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_Delete);
        QCOMPARE(input_->PlainText(), u"ne t"_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one t"_s);
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"one two"_s);
    }

    // A paste over all of an area's text takes the pasted codes as they are; undo gives the
    // replaced text back and redo the pasted one.
    void aPasteOverEverythingIsUndoneAsOneStep() {
        Type(input_, {u"line one"_s, u"line two"_s});
        QApplication::clipboard()->setText(u"pasted\r\nover"_s);
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"pasted\nover"_s);
        QCOMPARE(input_->Lines().Count(), std::size_t(2));
        Key(input_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"line one\nline two"_s);
        Key(input_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(input_->PlainText(), u"pasted\nover"_s);
        Type(input_, {u"!"_s});
        QCOMPARE(input_->PlainText(), u"pasted\nover!"_s);
    }

    void aPressIsUndoneAsOneStep() {
        Type(input_, {u"Hi"_s});
        Press(*window_, u"ASCII >> HEX"_s);
        Type(output_, {u"typed"_s});
        const QString before = output_->PlainText();
        Press(*window_, u"ASCII >> BINARY"_s);
        QCOMPARE(output_->PlainText(), u"01001000 01101001\n"_s);
        output_->setFocus();
        Key(output_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), before);
        Key(output_, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), u"01001000 01101001\n"_s);
        // Undoing past the presses empties the area as it started.
        for (int i = 0; i < 4; ++i)
            Key(output_, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(output_->PlainText(), QString());
        QCOMPARE(input_->PlainText(), u"Hi"_s);
    }

    // ---- Wrapping ----

    // Rows break after a blank, and inside a word only where the word is wider than a row.
    void rowsBreakAfterBlanks_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("breaksInsideWords");
        QTest::newRow("words") << u"wrap me "_s.repeated(40) << false;
        QTest::newRow("tabs") << u"wrap\tme\t"_s.repeated(30) << false;
        QTest::newRow("one long word") << u"m"_s.repeated(300) << true;
        QTest::newRow("a long word among short ones")
            << (u"a b "_s + u"x"_s.repeated(200) + u" c d"_s) << true;
    }
    void rowsBreakAfterBlanks() {
        QFETCH(QString, line);
        QFETCH(bool, breaksInsideWords);
        for (TMemo* memo : {input_, output_}) {
            Paste(memo, line);
            const std::vector<std::size_t> starts = memo->RowStartsOfLine(0);
            QVERIFY(starts.size() > 2);
            bool brokeInsideAWord = false;
            const QString shown = memo->PlainText();
            for (std::size_t i = 1; i < starts.size(); ++i) {
                const QChar before = shown[qsizetype(starts[i]) - 1];
                brokeInsideAWord |= before != u' ' && before != u'\t';
            }
            QCOMPARE(brokeInsideAWord, breaksInsideWords);
            // The line list is the line as typed, however it wraps.
            QCOMPARE(memo->Lines().Count(), std::size_t(1));
        }
    }

    // ---- Codes that have no glyph, typed and pasted ----

    void controlCharactersReadAsTheirOwnCodes() {
        Paste(input_, u"A\u001bB\u007f\u0001\u000c\u0000"_s);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u000b"_s, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u241b"_s, Qt::NoModifier);
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), u"0x41 0x1B 0x42 0x7F 0x01 0x0C 0x00 0x0B 0x1B\n"_s);
    }

    // Every code without a glyph shows as a mark of its own, unlike any other code's.
    void everyCodeWithoutAGlyphShowsDistinctly() {
        window_->findChild<QWidget*>("Button1")->setFocus();  // no caret in the pictures
        QList<QImage> looks;
        for (int code = 0; code < 256; ++code) {
            if (code == '\r' || code == '\n') {
                looks << QImage();
                continue;
            }
            input_->Replace(0, input_->Size(), QString(codepage::CharacterOf(uchar(code))));
            const QRect caret = input_->CaretRectAt(1);
            looks << input_->viewport()->grab(QRect(0, 0, caret.x(), caret.bottom())).toImage();
        }
        for (int code = 0; code < 256; ++code) {
            if (codepage::ControlName(uchar(code)).isEmpty()) continue;
            for (int other = 0; other < 256; ++other) {
                if (other != code && !looks[other].isNull()) {
                    QVERIFY2(looks[code] != looks[other],
                             qPrintable(u"%1 and %2"_s.arg(code).arg(other)));
                }
            }
        }
    }

    // ---- Input methods and assistive technology ----

    void anInputMethodCommitsThroughTheCodePage() {
        input_->setFocus();
        QInputMethodEvent preedit(u"ab"_s, {});
        QApplication::sendEvent(input_, &preedit);
        QCOMPARE(input_->PlainText(), QString());
        QInputMethodEvent commit;
        commit.setCommitString(u"é€漢"_s);
        QApplication::sendEvent(input_, &commit);
        QCOMPARE(input_->PlainText(), u"é€?"_s);
        const QWidget* widget = input_;
        QCOMPARE(widget->inputMethodQuery(Qt::ImSurroundingText).toString(), u"é€?"_s);
        QCOMPARE(widget->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
    }

    void assistiveTechnologyReadsAndEditsTheText() {
        QAccessibleInterface* area = QAccessible::queryAccessibleInterface(input_);
        QVERIFY(area);
        QCOMPARE(area->text(QAccessible::Name), u"input text"_s);
        QCOMPARE(QAccessible::queryAccessibleInterface(output_)->text(QAccessible::Name),
                 u"output text"_s);
        QAccessibleTextInterface* text = area->textInterface();
        QAccessibleEditableTextInterface* editable = area->editableTextInterface();
        QVERIFY(text && editable);

        Type(input_, {u"Hello"_s, u"world"_s});
        QCOMPARE(text->characterCount(), 11);
        QCOMPARE(text->text(3, 8), u"lo\nwo"_s);
        QCOMPARE(text->cursorPosition(), 11);
        text->setSelection(0, 6, 11);
        QCOMPARE(input_->SelectedText(), u"world"_s);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(6, 11));
        editable->replaceText(0, 5, u"Hi😀"_s);
        QCOMPARE(input_->PlainText(), u"Hi?\nworld"_s);
        editable->deleteText(3, 4);
        QCOMPARE(input_->PlainText(), u"Hi?world"_s);
    }

    // ---- Big texts ----

    // Sixteen megabytes pasted as one line: every button converts it, and what it shows copies
    // out exactly.
    void aBigPasteConvertsByEveryButton() {
        std::mt19937 random(7);
        std::uniform_int_distribution<int> printable(32, 126);
        converter::Text codes(16 << 20, ' ');
        for (char& code : codes)
            code = char(printable(random));
        Paste(input_, QString::fromLatin1(codes));
        QCOMPARE(input_->Size(), codes.size());
        const converter::LineList lines{codes};
        const std::pair<const char*, converter::Conversion> buttons[] = {
            {"ASCII >> BINARY", converter::TextToBinary},
            {"BINARY >> ASCII", converter::BinaryToText},
            {"ASCII >> HEX", converter::TextToHex},
            {"HEX >> ASCII", converter::HexToText},
            {"ASCII >> NONSENS", converter::TextToNonsens},
            {"NONSENS >> ASCII", converter::NonsensToText}};
        for (const auto& [caption, convert] : buttons) {
            Press(*window_, QString::fromLatin1(caption));
            QVERIFY2(Copy(output_) == codepage::FromCodes(*convert(lines)) + u'\n', caption);
        }
        QCOMPARE(input_->Size(), codes.size());
    }
};

CONVERTER_TEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
