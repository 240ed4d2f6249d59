// The text areas' caret keys over wrapped rows: Left and Right at a selection, Home and End on
// a row, the page keys.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

class TextAreaCaretTest : public WindowFixture {
    Q_OBJECT

private slots:
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // Down keeps the caret's place across a short line; any edit in between, however it comes,
    // makes the next Down start again from where the caret then is.
    void anEditMakesUpAndDownStartAfresh_data() {
        QTest::addColumn<Action>("edit");
        QTest::newRow("typing") << +[](TMemo* memo) { Type(memo, {u"Q"_s}); };
        QTest::newRow("undo") << +[](TMemo* memo) { Key(memo, Qt::Key_Z, Qt::ControlModifier); };
        QTest::newRow("redo") << +[](TMemo* memo) {
            Key(memo, Qt::Key_Z, Qt::ControlModifier);
            Key(memo, Qt::Key_Y, Qt::ControlModifier);
        };
        QTest::newRow("ctrl+backspace")
            << +[](TMemo* memo) { Key(memo, Qt::Key_Backspace, Qt::ControlModifier); };
        QTest::newRow("ctrl+delete")
            << +[](TMemo* memo) { Key(memo, Qt::Key_Delete, Qt::ControlModifier); };
        QTest::newRow("an accessible edit") << +[](TMemo* memo) {
            QAccessible::queryAccessibleInterface(memo)->editableTextInterface()->insertText(
                0, u"Q"_s);
        };
    }
    void anEditMakesUpAndDownStartAfresh() {
        QFETCH(Action, edit);
        Type(input_, {u"abcdefghijkl"_s, u"xy"_s, u"abcdefghijkl"_s, u"abcdefghijkl"_s});
        // Typing for undo and redo to take back, then Down from column 10 onto the short line.
        input_->Select(15, 15);
        Type(input_, {u"z"_s});
        input_->Select(10, 10);
        Key(input_, Qt::Key_Down);
        QCOMPARE(input_->CaretPosition(), std::size_t(16));
        edit(input_);
        const int x = input_->CaretRectAt(input_->CaretPosition()).x();
        Key(input_, Qt::Key_Down);
        const int below = input_->CaretRectAt(input_->CaretPosition()).x();
        QVERIFY2(std::abs(below - x) < QFontMetrics(input_->font()).horizontalAdvance(u'm'),
                 qPrintable(u"from x %1 down to x %2"_s.arg(x).arg(below)));
    }

    // Left and Right with a selection leave it at its edge, as every editor does.
    void leftAndRightStopAtTheSelectionsEdge() {
        Type(input_, {u"abcdefgh"_s});
        Key(input_, Qt::Key_Home);
        Key(input_, Qt::Key_Right);
        Key(input_, Qt::Key_Right);
        for (int i = 0; i < 3; ++i)
            Key(input_, Qt::Key_Right, Qt::ShiftModifier);
        Key(input_, Qt::Key_Right);
        Type(input_, {u"X"_s});
        QCOMPARE(input_->PlainText(), u"abcdeXfgh"_s);

        Key(input_, Qt::Key_Left, Qt::ShiftModifier);
        Key(input_, Qt::Key_Left, Qt::ShiftModifier);
        Key(input_, Qt::Key_Left);
        QCOMPARE(input_->CaretPosition(), std::size_t(4));
        QCOMPARE(input_->AnchorPosition(), std::size_t(4));

        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_Left);
        QCOMPARE(input_->CaretPosition(), std::size_t(0));
        QVERIFY(input_->SelectedText().isEmpty());
        Key(input_, Qt::Key_A, Qt::ControlModifier);
        Key(input_, Qt::Key_Right);
        QCOMPARE(input_->CaretPosition(), input_->Size());
        QVERIFY(input_->SelectedText().isEmpty());
    }

    // End stays on the caret's row. On a row that breaks after blanks it stops before the last
    // of them, as Qt's own editors do, where the caret still shows on the row; on the last row
    // of a line it goes to the line's end.
    void endStaysOnItsRow_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("row");
        QTest::newRow("a row broken after a blank") << u"wrap me "_s.repeated(40) << 0;
        QTest::newRow("a later row") << u"wrap me "_s.repeated(40) << 2;
        QTest::newRow("a row broken after several blanks") << u"wrap me   "_s.repeated(30) << 1;
        QTest::newRow("a row broken after a tab") << u"wrap\tme\t"_s.repeated(30) << 0;
        QTest::newRow("the last row") << u"wrap me "_s.repeated(40) + u"end"_s << -1;
    }

    void endStaysOnItsRow() {
        QFETCH(QString, line);
        QFETCH(int, row);
        Paste(input_, line);
        const std::vector<std::size_t> starts = input_->RowStartsOfLine(0);
        QVERIFY(starts.size() > 3);
        const std::size_t start = row < 0 ? starts.back() : starts[static_cast<std::size_t>(row)];
        const std::size_t end =
            row < 0 ? input_->Size() : starts[static_cast<std::size_t>(row) + 1] - 1;
        input_->Select(start + 1, start + 1);
        Key(input_, Qt::Key_End);
        QCOMPARE(input_->CaretPosition(), end);
        QCOMPARE(input_->CaretRectAt(input_->CaretPosition()).y(), input_->CaretRectAt(start).y());
        Key(input_, Qt::Key_Home);
        QCOMPARE(input_->CaretPosition(), start);
    }

    // A row broken inside a word ends on the word's codes, and End goes past the last of them:
    // to the next row's start, shown at the end of this row.
    void endReachesTheEndOfARowBrokenInsideAWord() {
        Paste(input_, u"m"_s.repeated(300));
        const std::vector<std::size_t> starts = input_->RowStartsOfLine(0);
        QVERIFY(starts.size() > 3);
        for (std::size_t row = 0; row + 1 < starts.size(); ++row) {
            input_->Select(starts[row] + 1, starts[row] + 1);
            Key(input_, Qt::Key_End);
            QCOMPARE(input_->CaretPosition(), starts[row + 1]);
            const QRect caret = input_->CaretRectAt(input_->CaretPosition());
            QCOMPARE(caret.y(), input_->CaretRectAt(starts[row]).y());
            QVERIFY(caret.x() > input_->CaretRectAt(starts[row + 1] - 1).x());
            // Again, End stays where it is rather than go on to the next row's end.
            Key(input_, Qt::Key_End);
            QCOMPARE(input_->CaretPosition(), starts[row + 1]);
            Key(input_, Qt::Key_Home);
            Key(input_, Qt::Key_End, Qt::ShiftModifier);
            QCOMPARE(input_->SelectedText(), input_->Text(starts[row], starts[row + 1]));
        }
    }

    // Page Down and Page Up move the caret a viewport's rows less one, and the text with it, so
    // that the row that was last in sight is the first: the caret stays where it shows.
    void pageKeysMoveAViewportLessARow_data() {
        QTest::addColumn<int>("fromLine");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::newRow("page down from the first row")
            << 0 << Qt::Key_PageDown << Qt::KeyboardModifiers();
        QTest::newRow("page down from a lower row")
            << 3 << Qt::Key_PageDown << Qt::KeyboardModifiers();
        QTest::newRow("shift+page down")
            << 2 << Qt::Key_PageDown << Qt::KeyboardModifiers(Qt::ShiftModifier);
        QTest::newRow("page up") << -1 << Qt::Key_PageUp << Qt::KeyboardModifiers();
        QTest::newRow("shift+page up")
            << -1 << Qt::Key_PageUp << Qt::KeyboardModifiers(Qt::ShiftModifier);
    }

    void pageKeysMoveAViewportLessARow() {
        QFETCH(int, fromLine);
        QFETCH(Qt::Key, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        Paste(input_, NumberedLines(100));
        const std::vector<std::size_t> starts = AllRowStarts(input_);
        input_->Select(2, 2);
        const int page = RowsInSight(input_, starts, 0) - 1;
        QVERIFY(page > 2);
        if (key == Qt::Key_PageUp) {
            // Down to a row in the middle of the viewport, the text scrolled by two pages.
            for (int i = 0; i < 2; ++i)
                Key(input_, Qt::Key_PageDown);
            Key(input_, Qt::Key_Down);
            fromLine = int(LineOf(input_, input_->CaretPosition()));
        } else {
            input_->Select(starts[std::size_t(fromLine)] + 2, starts[std::size_t(fromLine)] + 2);
        }
        const std::size_t from = input_->CaretPosition();
        const QRect before = input_->CaretRectAt(from);
        Key(input_, key, modifiers);
        const int toLine = fromLine + (key == Qt::Key_PageDown ? page : -page);
        QCOMPARE(input_->CaretPosition(), starts[std::size_t(toLine)] + 2);
        QCOMPARE(input_->CaretRectAt(input_->CaretPosition()), before);
        QCOMPARE(input_->AnchorPosition(),
                 modifiers.testFlag(Qt::ShiftModifier) ? from : input_->CaretPosition());
    }

    // Short of a page from the end, Page Down goes to the last row, and the text scrolls no
    // further than to show it at the bottom.
    void pageDownStopsAtTheLastRow() {
        Paste(input_, NumberedLines(12));
        const std::vector<std::size_t> starts = AllRowStarts(input_);
        input_->Select(2, 2);
        const int top = input_->CaretRectAt(0).y();
        const int inSight = RowsInSight(input_, starts, 0);
        QVERIFY(inSight < 12 && inSight > 3);
        Key(input_, Qt::Key_PageDown);
        Key(input_, Qt::Key_PageDown);
        QCOMPARE(input_->CaretPosition(), starts.back() + 2);
        QCOMPARE(input_->CaretRectAt(starts[starts.size() - std::size_t(inSight)]).y(), top);
    }
};

CONVERTER_TEST_MAIN(TextAreaCaretTest)
#include "TextAreaCaretTest.moc"
