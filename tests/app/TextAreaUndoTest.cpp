// The text areas' undo and redo: typing a word at a time, a paste or a press as one step, and
// the cap on what undo keeps.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

class TextAreaUndoTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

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

    // A code typed over a selection starts a run of typing that the codes after it join, up to
    // the next word, as in Qt's own editor.
    void typingOverASelectionIsOneStepWithTheTypingAfterIt() {
        Type(input_, {u"alpha beta gamma"_s});
        input_->Select(6, 11);
        Type(input_, {u"WXYZ more"_s});
        QCOMPARE(input_->PlainText(), u"alpha WXYZ moregamma"_s);
        for (const QString& before : {u"alpha WXYZ gamma"_s, u"alpha beta gamma"_s}) {
            Key(input_, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(input_->PlainText(), before);
        }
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

    // Undo walks back through what the area held, a Clear with the Add after it one step, and
    // redo walks forward again; `history` is the text after each step, the oldest first.
    void clearAndAddAreUndoneAsOneStep_data() {
        QTest::addColumn<Action>("edit");
        QTest::addColumn<QStringList>("history");
        QTest::newRow("a clear alone") << +[](TMemo* memo) {
            Paste(memo, u"abc"_s);
            memo->Clear();
        } << QStringList{u""_s, u"abc"_s, u""_s};
        QTest::newRow("a press into an empty area") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"result\n"_s};
        QTest::newRow("a press over pasted lines") << +[](TMemo* memo) {
            Paste(memo, u"ab\ncd"_s);
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"ab\ncd"_s, u"result\n"_s};
        QTest::newRow("two presses") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("first");
            memo->Clear();
            memo->Lines().Add("second");
        } << QStringList{u""_s, u"first\n"_s, u"second\n"_s};
        QTest::newRow("a press over a paste over everything") << +[](TMemo* memo) {
            Paste(memo, u"p1\np2"_s);
            Key(memo, Qt::Key_A, Qt::ControlModifier);
            Paste(memo, u"over"_s);
            memo->Clear();
            memo->Lines().Add("result");
        } << QStringList{u""_s, u"p1\np2"_s, u"over"_s, u"result\n"_s};
        QTest::newRow("typing after a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
            Key(memo, Qt::Key_End, Qt::ControlModifier);
            Type(memo, {u"!"_s});
        } << QStringList{u""_s, u"result\n"_s, u"result\n!"_s};
    }

    void clearAndAddAreUndoneAsOneStep() {
        QFETCH(Action, edit);
        QFETCH(QStringList, history);
        output_->setFocus();
        edit(output_);
        QCOMPARE(output_->PlainText(), history.back());
        for (qsizetype step = history.size() - 2; step >= 0; --step) {
            QVERIFY(output_->CanUndo());
            Key(output_, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(output_->PlainText(), history[step]);
        }
        QVERIFY(!output_->CanUndo());
        for (qsizetype step = 1; step < history.size(); ++step) {
            QVERIFY(output_->CanRedo());
            Key(output_, Qt::Key_Y, Qt::ControlModifier);
            QCOMPARE(output_->PlainText(), history[step]);
        }
        QVERIFY(!output_->CanRedo());
    }

    // Undo keeps up to 64 MiB of replaced codes: a step that would take more is not kept, and
    // older steps go as newer ones need their room.
    void undoKeepsAtMost64MiB_data() {
        QTest::addColumn<qsizetype>("held");
        QTest::addColumn<bool>("kept");
        QTest::newRow("64 MiB") << qsizetype{64} * 1024 * 1024 << true;
        QTest::newRow("a code more") << qsizetype{64} * 1024 * 1024 + 1 << false;
    }

    void undoKeepsAtMost64MiB() {
        QFETCH(qsizetype, held);
        QFETCH(bool, kept);
        // Add puts a line break after the codes.
        output_->Lines().Add(converter::Text(static_cast<std::size_t>(held - 1), 'a'));
        QCOMPARE(output_->Size(), static_cast<std::size_t>(held));
        output_->Clear();
        output_->Lines().Add("after");
        output_->Undo();
        if (kept) {
            QCOMPARE(output_->Size(), static_cast<std::size_t>(held));
        } else {
            QCOMPARE(output_->PlainText(), u"after\n"_s);
        }
    }

    void theOldestStepsGoFirstWhenUndoRunsOutOfRoom() {
        const std::size_t big = std::size_t{40} << 20;
        output_->Lines().Add(converter::Text(big, 'a'));
        output_->Clear();
        output_->Lines().Add(converter::Text(big, 'b'));
        // The 40 MiB of b's that this step keeps leave no room for the 40 MiB of a's.
        output_->Clear();
        output_->Lines().Add("after");
        output_->Undo();
        QCOMPARE(output_->Text(0, 1), u"b"_s);
        QCOMPARE(output_->Size(), big + 1);
        output_->Undo();
        QCOMPARE(output_->Text(0, 1), u"b"_s);
        output_->Redo();
        QCOMPARE(output_->PlainText(), u"after\n"_s);
    }
};

CONVERTER_TEST_MAIN(TextAreaUndoTest)
#include "TextAreaUndoTest.moc"
