// The text areas' clipboard: copying, cutting and pasting with every key for it, the primary
// selection, the context menu, and what comes in: control codes and a big paste, converted.
// Driven with real events on a real X server.

#include <QProcess>
#include <QTemporaryDir>
#include <optional>

#include "TextAreaFixture.h"

namespace {

// Another program reading the clipboard or the primary selection as `target`, as `xclip -o`
// reads it, while this program's event loop answers.
std::unique_ptr<QProcess> StartReading(const QString& selection, const QString& target) {
    auto reader = std::make_unique<QProcess>();
    reader->start(u"xclip"_s, {u"-o"_s, u"-selection"_s, selection, u"-t"_s, target});
    return reader;
}

// What the reader read, once it ended; nothing where it failed or did not end.
std::optional<QByteArray> ReadBy(QProcess& reader) {
    if (!QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 60'000)) {
        return std::nullopt;
    }
    if (reader.exitStatus() != QProcess::NormalExit || reader.exitCode() != 0) return std::nullopt;
    return reader.readAllStandardOutput();
}

std::optional<QByteArray> Read(const QString& selection, const QString& target) {
    return ReadBy(*StartReading(selection, target));
}

// Another program that owns `selection` with `text` while it lives.
class Owner {
public:
    Owner(const QString& selection, const QByteArray& text) {
        QFile file(folder_.filePath(u"owned"_s));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) return;
        file.close();
        process_.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, selection, file.fileName()});
    }
    ~Owner() {
        process_.kill();
        process_.waitForFinished();
    }
    Owner(const Owner&) = delete;
    Owner& operator=(const Owner&) = delete;

private:
    QTemporaryDir folder_;
    QProcess process_;
};

// The same unit of codes over and over, with what a copy of one unit gives in UTF-8 and in
// Latin-1: enough of them for a copy that goes over in several increments.
struct Repeated {
    QByteArray codes, utf8, latin1;
};
Repeated ManyIncrements() {
    constexpr int kUnits = 1'200'000;  // 9.6 MiB of codes
    return {QByteArray("line\r\x80\r\n").repeated(kUnits),
            QByteArray("line\n\xE2\x82\xAC\n").repeated(kUnits),
            QByteArray("line\n?\n").repeated(kUnits)};
}

}  // namespace

class TextAreaClipboardTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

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

    // A middle click pastes the primary selection where it clicks, beside the area's own
    // selection or inside it, and never over it.
    void aMiddleClickPastesWhereItClicks_data() {
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("result");
        QTest::newRow("just before the selection") << 6 << u"alpha XYZbeta gamma"_s;
        QTest::newRow("inside the selection") << 8 << u"alpha beXYZta gamma"_s;
        QTest::newRow("just after the selection") << 10 << u"alpha betaXYZ gamma"_s;
    }

    void aMiddleClickPastesWhereItClicks() {
        QFETCH(int, at);
        QFETCH(QString, result);
        QVERIFY(QApplication::clipboard()->supportsSelection());
        Type(input_, {u"alpha beta gamma"_s});
        QTest::mouseDClick(input_->viewport(), Qt::LeftButton, {}, PointOf(input_, 7));
        QCOMPARE(input_->SelectedText(), u"beta"_s);
        QApplication::clipboard()->setText(u"XYZ"_s, QClipboard::Selection);
        QTest::mouseClick(input_->viewport(), Qt::MiddleButton, {}, PointAt(input_, at));
        QCOMPARE(input_->PlainText(), result);
    }

    // Whatever selects, the primary selection then holds the selected text, so that a middle
    // click elsewhere pastes what is seen selected.
    void everySelectionReachesThePrimarySelection_data() { AddSelectingRows(); }

    void everySelectionReachesThePrimarySelection() {
        QFETCH(Action, select);
        QVERIFY(QApplication::clipboard()->supportsSelection());
        Type(input_, {u"first line"_s, u"second line"_s});
        QApplication::clipboard()->setText(u"stale"_s, QClipboard::Selection);
        select(input_);
        QVERIFY(!input_->SelectedText().isEmpty());
        QCOMPARE(QApplication::clipboard()->text(QClipboard::Selection), input_->SelectedText());
    }

    // A file list comes with its files' addresses, which Qt offers as text too; they are no text
    // the user copied, so neither a paste nor a drop takes them.
    void pastingAFileListInsertsNothing_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("ctrl+v") << 0;
        QTest::newRow("shift+insert") << 1;
        QTest::newRow("middle click") << 2;
    }

    void pastingAFileListInsertsNothing() {
        QFETCH(int, way);
        Type(input_, {u"kept"_s});
        for (auto mode : {QClipboard::Clipboard, QClipboard::Selection}) {
            auto* files = new QMimeData;
            files->setUrls({QUrl::fromLocalFile(u"/tmp/a file.txt"_s)});
            QApplication::clipboard()->setMimeData(files, mode);
        }
        if (way == 0) Key(input_, Qt::Key_V, Qt::ControlModifier);
        if (way == 1) Key(input_, Qt::Key_Insert, Qt::ShiftModifier);
        if (way == 2) QTest::mouseClick(input_->viewport(), Qt::MiddleButton);
        QCOMPARE(input_->PlainText(), u"kept"_s);
    }

    void controlCharactersReadAsTheirOwnCodes() {
        Paste(input_, u"A\u001bB\u007f\u0001\u000c\u0000"_s);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u000b"_s, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Click, input_, Qt::Key_unknown, u"\u241b"_s, Qt::NoModifier);
        Press(*window_, u"ASCII >> HEX"_s);
        QCOMPARE(output_->PlainText(), u"0x41 0x1B 0x42 0x7F 0x01 0x0C 0x00 0x0B 0x1B\n"_s);
    }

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
        for (const ButtonRole& button : kButtons) {
            if (!button.convert) continue;
            const QString caption = QLatin1StringView(button.caption);
            Press(*window_, caption);
            QVERIFY2(Copy(output_) == codepage::FromCodes(*button.convert(lines)) + u'\n',
                     qPrintable(caption));
        }
        QCOMPARE(input_->Size(), codes.size());
    }

    // Another program reads a copy, and the primary selection, as the area shows it: each line
    // break one "\n" (a CR LF pair too, also where the pair lies in two pieces of the area's
    // text), each code as its character, in UTF-8 or in Latin-1 with "?" for a character beyond
    // it; a copy of megabytes comes over in increments, whole.
    void anotherProgramReadsTheCopyExactly_data() {
        QTest::addColumn<QByteArray>("codes");
        QTest::addColumn<qsizetype>("cut");
        QTest::addColumn<QByteArray>("utf8");
        QTest::addColumn<QByteArray>("latin1");
        QTest::newRow("line breaks")
            << QByteArray("a\rb\nc\r\nd\n\re") << qsizetype(6) << QByteArray("a\nb\nc\nd\n\ne")
            << QByteArray("a\nb\nc\nd\n\ne");
        QTest::newRow("codes beyond ASCII")
            << QByteArray("\x80\xE9\x1B\x00\x7F\t.", 7) << qsizetype(2)
            << QByteArray("\xE2\x82\xAC\xC3\xA9\xE2\x90\x9B\xE2\x90\x80\xE2\x90\xA1\t.")
            << QByteArray("?\xE9???\t.");
        const Repeated many = ManyIncrements();
        QTest::newRow("many increments")
            << many.codes << many.codes.size() / 2 + 7 << many.utf8 << many.latin1;
    }
    void anotherProgramReadsTheCopyExactly() {
        QFETCH(QByteArray, codes);
        QFETCH(qsizetype, cut);
        QFETCH(QByteArray, utf8);
        QFETCH(QByteArray, latin1);
        // In two pieces, the second put in first.
        TextDocument& document = input_->Document();
        document.Replace(0, 0, codes.mid(cut).toStdString());
        document.Replace(0, 0, codes.left(cut).toStdString());
        QCOMPARE(QByteArray::fromStdString(document.Copy(0, document.Size())), codes);
        input_->setFocus();
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_C, Qt::ControlModifier);
        for (const QString& selection : {u"clipboard"_s, u"primary"_s}) {
            for (const QString& target : {u"UTF8_STRING"_s, u"text/plain;charset=utf-8"_s}) {
                QVERIFY2(Read(selection, target) == utf8, qPrintable(selection + u' ' + target));
            }
            for (const QString& target : {u"STRING"_s, u"TEXT"_s}) {
                QVERIFY2(Read(selection, target) == latin1, qPrintable(selection + u' ' + target));
            }
        }
    }

    // Several programs read one copy at once, each at its own pace, and one that goes away half
    // way holds up none of them; the area's own paste takes the copied codes as they are.
    void severalProgramsReadOneCopyAtOnce() {
        const Repeated many = ManyIncrements();
        input_->Document().Replace(0, 0, many.codes.toStdString());
        input_->setFocus();
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_C, Qt::ControlModifier);
        const auto first = StartReading(u"clipboard"_s, u"UTF8_STRING"_s);
        const auto gone = StartReading(u"clipboard"_s, u"UTF8_STRING"_s);
        const auto second = StartReading(u"primary"_s, u"STRING"_s);
        QVERIFY(gone->waitForStarted());
        QTest::qWait(20);
        gone->kill();
        QVERIFY(ReadBy(*first) == many.utf8);
        QVERIFY(ReadBy(*second) == many.latin1);
        QVERIFY(Read(u"clipboard"_s, u"UTF8_STRING"_s) == many.utf8);

        output_->setFocus();
        Key(output_, Qt::Key_V, Qt::ControlModifier);
        const TextDocument& pasted = output_->Document();
        QVERIFY(QByteArray::fromStdString(pasted.Copy(0, pasted.Size())) == many.codes);
    }

    // Once another program takes the clipboard or the primary selection, readers get its text
    // and a paste inserts it; a copy in the area takes the selection back.
    void anotherProgramTakesTheSelectionOver() {
        Type(input_, {u"ours"_s});
        for (const QString& selection : {u"clipboard"_s, u"primary"_s}) {
            const bool primary = selection == u"primary"_s;
            input_->setFocus();
            Key(input_, Qt::Key_A, Qt::ControlModifier);
            Key(input_, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(Read(selection, u"UTF8_STRING"_s), QByteArray("ours"));
            {
                const Owner owner(selection, "theirs");
                QClipboard* clipboard = QApplication::clipboard();
                QTRY_VERIFY(!(primary ? clipboard->ownsSelection() : clipboard->ownsClipboard()));
                QTRY_COMPARE(Read(selection, u"UTF8_STRING"_s), QByteArray("theirs"));
                output_->setFocus();
                if (primary) {
                    QTest::mouseClick(output_->viewport(), Qt::MiddleButton);
                } else {
                    Key(output_, Qt::Key_V, Qt::ControlModifier);
                }
                QCOMPARE(output_->PlainText(), u"theirs"_s);
                output_->Replace(0, output_->Size(), u""_s);
            }
            input_->setFocus();
            Key(input_, Qt::Key_A, Qt::ControlModifier);
            Key(input_, Qt::Key_C, Qt::ControlModifier);
            QCOMPARE(Read(selection, u"UTF8_STRING"_s), QByteArray("ours"));
        }
    }

    // Text that another program owns comes over as the bytes it sent, turned into codes where
    // they lie: every kind of line break one CR (a CR last of all too), a NUL that ends the text
    // left out as Qt's text/plain leaves it out, UTF-8 read as its characters, and a text of
    // several megabytes, which comes in increments, whole.
    void pastingAnotherProgramsTextTakesItsBytesAsCodes_data() {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("codes");
        QTest::newRow("line breaks")
            << QByteArray("a\r\nb\rc\nd\n\re\r") << QByteArray("a\rb\rc\rd\r\re\r");
        QTest::newRow("a NUL at the end") << QByteArray("ab\0", 3) << QByteArray("ab");
        QTest::newRow("a NUL inside") << QByteArray("a\0b", 3) << QByteArray("a\0b", 3);
        QTest::newRow("UTF-8") << QByteArray("\xE2\x82\xAC \xC3\xA9\r\n\xF0\x9F\x98\x80")
                               << QByteArray("\x80 \xE9\r?");
        const QByteArray lines = QByteArray("0123456789abcdef\r\n").repeated(1 << 18);
        QByteArray codes = lines;
        codes.replace("\r\n", "\r");
        QTest::newRow("4.5 MiB of lines") << lines << codes;
    }
    void pastingAnotherProgramsTextTakesItsBytesAsCodes() {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, codes);
        QTemporaryDir folder;
        QFile file(folder.filePath(u"sent"_s));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(sent) == sent.size());
        file.close();
        QProcess owner;
        owner.start(u"xclip"_s, {u"-quiet"_s, u"-selection"_s, u"clipboard"_s, file.fileName()});
        QVERIFY(owner.waitForStarted());
        QClipboard* clipboard = QApplication::clipboard();
        QTRY_VERIFY(!clipboard->ownsClipboard() && clipboard->mimeData()->hasText());

        Type(input_, {u"<>"_s});
        Key(input_, Qt::Key_Left);
        Key(input_, Qt::Key_V, Qt::ControlModifier);
        const TextDocument& document = input_->Document();
        QCOMPARE(QByteArray::fromStdString(document.Copy(0, document.Size())), "<" + codes + ">");
        QCOMPARE(document.Caret(), static_cast<std::size_t>(1 + codes.size()));
        QCOMPARE(document.LineBreakCount(), static_cast<std::size_t>(codes.count('\r')));
        owner.kill();
        owner.waitForFinished();
    }
};

CONVERTER_TEST_MAIN(TextAreaClipboardTest)
#include "TextAreaClipboardTest.moc"
