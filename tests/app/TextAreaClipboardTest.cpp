// The text areas' clipboard: copying, cutting and pasting with every key for it, the primary
// selection, the context menu, and what comes in: control codes and a big paste, converted.
// Driven with real events on a real X server.

#include <QProcess>
#include <QTemporaryDir>

#include "TextAreaFixture.h"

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
