// The text areas for assistive technology: what it reads of the text and where, its edits, and
// every change and selection it is told of.
// Driven with real events on a real X server.

#include "TextAreaFixture.h"

namespace {

// What the areas tell assistive technology while one of these lives, heard as it hears it.
// Qt tells nothing until a screen reader has switched accessibility on through the desktop's
// accessibility bus; like Qt's own tests, this switches it on directly.
class AccessibleEvents {
public:
    // One event copied out of Qt's own object, which Hear only borrows for the call. The -1
    // defaults mean that the event did not carry that value: a text change that leaves position at
    // -1 came without its text, and Follow turns it down for that.
    struct Told {
        QAccessible::Event type = QAccessible::InvalidEvent;
        QObject* object = nullptr;
        int position = -1;
        QString removed;
        QString inserted;
        int selectionStart = -1;
        int selectionEnd = -1;
    };

    // hearing_ is set before the handler goes in, because Hear uses it without a check.
    // Accessibility is switched on last, so that whatever this sets off already finds the handler
    // in place.
    AccessibleEvents() {
        hearing_ = this;
        previous_ = QAccessible::installUpdateHandler(&Hear);
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    }
    // Undone in the opposite order: hearing_ is cleared only once Hear is no longer the handler,
    // so no event can reach it with a null pointer.
    ~AccessibleEvents() {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(previous_);
        hearing_ = nullptr;
    }
    // A copy's destructor would switch accessibility off and clear hearing_ while the first object
    // still lives.
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    bool IsActive() const { return QAccessible::isActive(); }
    // Drops what the preparation of a test caused, so that only the events of the step under test
    // remain.
    void Forget() { told_.clear(); }
    std::vector<Told> Of(const QObject* object, QAccessible::Event type) const {
        std::vector<Told> told;
        for (const Told& event : told_) {
            if (event.object == object && event.type == type) told.push_back(event);
        }
        return told;
    }
    // The text changes told about `object`, in order.
    std::vector<Told> TextChangesOf(const QObject* object) const {
        std::vector<Told> told;
        for (const Told& event : told_) {
            // One edit may be told as an insertion, a removal or an update that does both, so all
            // three types are kept, in the order they came: the position in a change holds only
            // once those before it have been applied.
            if (event.object == object && (event.type == QAccessible::TextInserted ||
                                           event.type == QAccessible::TextRemoved ||
                                           event.type == QAccessible::TextUpdated)) {
                told.push_back(event);
            }
        }
        return told;
    }

private:
    // Qt takes a plain function as its handler, so this is static and finds the living object
    // through hearing_. It does not call previous_, so an earlier handler hears nothing in the
    // meantime.
    static void Hear(QAccessibleEvent* event) {
        Told told;
        told.type = event->type();
        told.object = event->object();
        // The event's class, not its type, says which values it carries. The four classes tried
        // here are siblings, so at most one cast succeeds; for other events only the type and
        // object are kept.
        if (auto* inserted = dynamic_cast<QAccessibleTextInsertEvent*>(event)) {
            told.position = inserted->changePosition();
            told.inserted = inserted->textInserted();
        } else if (auto* removed = dynamic_cast<QAccessibleTextRemoveEvent*>(event)) {
            told.position = removed->changePosition();
            told.removed = removed->textRemoved();
        } else if (auto* updated = dynamic_cast<QAccessibleTextUpdateEvent*>(event)) {
            told.position = updated->changePosition();
            told.removed = updated->textRemoved();
            told.inserted = updated->textInserted();
        } else if (auto* selected = dynamic_cast<QAccessibleTextSelectionEvent*>(event)) {
            told.selectionStart = selected->selectionStart();
            told.selectionEnd = selected->selectionEnd();
        }
        hearing_->told_.push_back(std::move(told));
    }

    // Room for one listener: a second one alive at the same time would take the events over, and
    // would leave null here when it goes. Make one per test.
    static inline AccessibleEvents* hearing_ = nullptr;
    QAccessible::UpdateHandler previous_ = nullptr;
    std::vector<Told> told_;
};

// Applies a told change to assistive technology's copy of the text; false where the change
// cannot be followed: its removed text is not what stands there, or it came without its text.
bool Follow(QString& text, const AccessibleEvents::Told& change) {
    // A position equal to the size is allowed, since text may be added at the end.
    if (change.position < 0 || change.position > text.size()) return false;
    // For a pure insertion both sides are empty and match anywhere. A removal that runs past the
    // end fails, because mid returns only what is there.
    if (text.mid(change.position, change.removed.size()) != change.removed) return false;
    // Handles all three kinds of change, as the side that is missing is empty: in "Hello world",
    // removing "llo w" at 2 and inserting nothing leaves "Heorld".
    text.replace(change.position, change.removed.size(), change.inserted);
    return true;
}

}  // namespace

class TextAreaAccessibilityTest : public WindowFixture {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each data row, so a row starts with a new window and
    // nothing typed or selected by the one before.
    void init() { ShowNewWindow(); }
    void cleanup() { window_.reset(); }

    // Assistive technology reads around an offset by character, by word, by row as the area
    // shows it ("line") and by line as typed ("paragraph").
    void assistiveTechnologyReadsAroundAnOffset_data() {
        QTest::addColumn<int>("boundary");
        QTest::newRow("character") << int(QAccessible::CharBoundary);
        QTest::newRow("word") << int(QAccessible::WordBoundary);
        QTest::newRow("row") << int(QAccessible::LineBoundary);
        QTest::newRow("line as typed") << int(QAccessible::ParagraphBoundary);
    }

    void assistiveTechnologyReadsAroundAnOffset() {
        QFETCH(int, boundary);
        // 17 codes repeated 20 times make a line of 340, long enough to wrap into several rows.
        const QString line = u"alpha beta gamma "_s.repeated(20);
        Paste(input_, line + u"\nlast"_s);
        const std::vector<std::size_t> rows = input_->RowStartsOfLine(0);
        // More than three rows, so that the second has a row both before and after it and rows[2]
        // exists.
        QVERIFY(rows.size() > 3);
        // The second row, and the second code of its second word.
        const int rowStart = int(rows[1]);
        // A row ends where the next one starts, so the blank it wraps after belongs to it.
        const int rowEnd = int(rows[2]);
        const QString shown = input_->PlainText();
        // Skips the blank and the next word's first letter. In a row starting "beta gamma " the
        // blank is at 4 and this gives 6, the first "a" of "gamma", so that the word's start and
        // the offset differ.
        const int at = int(shown.indexOf(u' ', rowStart)) + 2;
        int wordStart = at;
        int wordEnd = at;
        while (wordStart > 0 && shown[wordStart - 1].isLetter())
            --wordStart;
        // Needs no check against the end, because a blank follows each word of this line.
        while (shown[wordEnd].isLetter())
            ++wordEnd;
        // Ends are exclusive. The line as typed includes its line break, hence 0 to 341 for 340
        // codes.
        const std::map<int, std::pair<int, int>> expected = {
            {QAccessible::CharBoundary, {at, at + 1}},
            {QAccessible::WordBoundary, {wordStart, wordEnd}},
            {QAccessible::LineBoundary, {rowStart, rowEnd}},
            {QAccessible::ParagraphBoundary, {0, int(line.size()) + 1}},
        };
        const auto [from, to] = expected.at(boundary);
        QVERIFY(shown[at].isLetter());
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(input_)->textInterface();
        const auto kind = QAccessible::TextBoundaryType(boundary);
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(at, kind, &start, &end), shown.mid(from, to - from));
        QCOMPARE(std::pair(start, end), std::pair(from, to));
        // The stretch after it starts where it ends, and the one before it ends where it starts.
        text->textAfterOffset(at, kind, &start, &end);
        QCOMPARE(start, to);
        text->textBeforeOffset(at, kind, &start, &end);
        QCOMPARE(end, from);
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
        // 5 + 1 + 5: the break between the lines counts as one character.
        QCOMPARE(text->characterCount(), 11);
        QCOMPARE(text->text(3, 8), u"lo\nwo"_s);
        QCOMPARE(text->cursorPosition(), 11);
        // The leading 0 is the index of the selection, not an offset; 6 to 11 is "world".
        text->setSelection(0, 6, 11);
        QCOMPARE(input_->SelectedText(), u"world"_s);
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(6, 11));
        // The emoji is two UTF-16 units in the QString but becomes a single "?" in the area, so
        // the line break now stands at 3.
        editable->replaceText(0, 5, u"Hi😀"_s);
        QCOMPARE(input_->PlainText(), u"Hi?\nworld"_s);
        // Removes just that line break, which joins the two lines.
        editable->deleteText(3, 4);
        QCOMPARE(input_->PlainText(), u"Hi?world"_s);
    }

    // The rectangle assistive technology reads for a character covers exactly it, in the
    // screen's coordinates, and a point in it reads back as its offset.
    void anAccessibleCharacterRectangleCoversItsCharacter_data() {
        QTest::addColumn<int>("offset");
        // Offsets into "Wide W, thin il.": 0 and 5 are the two "W", 14 is the "l" and 15 the full
        // stop. The break is at 16, so 19 is the "c" of "second".
        QTest::newRow("the first") << 0;
        QTest::newRow("a wide one") << 5;
        QTest::newRow("a narrow one") << 14;
        QTest::newRow("the last of a line") << 15;
        QTest::newRow("on the next line") << 19;
        // Where a row wraps depends on the font and the width, so -1 stands for an offset worked
        // out once the text is laid out.
        QTest::newRow("on a wrapped row") << -1;
    }

    void anAccessibleCharacterRectangleCoversItsCharacter() {
        QFETCH(int, offset);
        Paste(input_, u"Wide W, thin il.\nsecond line\n"_s + u"wrap me "_s.repeated(30));
        input_->Select(0, 0);
        const std::size_t at =
            offset >= 0 ? std::size_t(offset) : input_->RowStartsOfLine(2)[1] + 2;
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(input_)->textInterface();
        const QRect here = input_->CaretRectAt(at);
        const QRect next = input_->CaretRectAt(at + 1);
        // The width below is the distance between two caret positions, which means something only
        // if both are on one row.
        QCOMPARE(next.y(), here.y());
        const QRect expected(input_->viewport()->mapToGlobal(here.topLeft()),
                             QSize(next.x() - here.x(), here.height()));
        QCOMPARE(text->characterRect(int(at)), expected);
        // A quarter of the way in stays nearer to the character's left edge, so the answer is the
        // same whether a point is matched to the character under it or to the nearest caret
        // position.
        QCOMPARE(text->offsetAtPoint(expected.topLeft() +
                                     QPoint(expected.width() / 4, expected.height() / 2)),
                 int(at));
    }

    // Assistive technology keeps a copy of the text from what it is told: every edit, undo and
    // redo among them, tells it exactly what went and what came, and where.
    void assistiveTechnologyIsToldEveryEdit_data() {
        QTest::addColumn<Action>("before");
        QTest::addColumn<Action>("edit");
        const Action nothing = [](TMemo*) {};
        // The plus turns the lambda into a function pointer. The cell's type is deduced from the
        // value, and a lambda's own type would not match the column's.
        QTest::newRow("typing") << nothing << +[](TMemo* memo) { Type(memo, {u"!"_s}); };
        QTest::newRow("backspace") << nothing << +[](TMemo* memo) { Key(memo, Qt::Key_Backspace); };
        // Typing leaves the caret at the end, where Delete has nothing to remove, so it is moved
        // into the text first.
        QTest::newRow("delete") << +[](TMemo* memo) { memo->Select(3, 3); }
                                << +[](TMemo* memo) { Key(memo, Qt::Key_Delete); };
        QTest::newRow("deleting a selection") << +[](TMemo* memo) { memo->Select(2, 7); }
                                              << +[](TMemo* memo) { Key(memo, Qt::Key_Delete); };
        // The selection is given end first, to cover one made backwards.
        QTest::newRow("typing over a selection") << +[](TMemo* memo) { memo->Select(7, 2); }
                                                 << +[](TMemo* memo) { Type(memo, {u"X"_s}); };
        QTest::newRow("a paste over a selection") << +[](TMemo* memo) {
            memo->Select(6, 11);
            QApplication::clipboard()->setText(u"there\nfriend"_s);
        } << +[](TMemo* memo) { Key(memo, Qt::Key_V, Qt::ControlModifier); };
        QTest::newRow("a cut") << +[](TMemo* memo) { memo->Select(0, 6); }
                               << +[](TMemo* memo) { Key(memo, Qt::Key_X, Qt::ControlModifier); };
        QTest::newRow("an input method's replacement") << nothing << +[](TMemo* memo) {
            QInputMethodEvent commit;
            // The start counts from the caret: at 11 in "Hello world", -3 and a length of 2
            // replace "rl" at 8 to 10, giving "Hello woXd".
            commit.setCommitString(u"X"_s, -3, 2);
            QApplication::sendEvent(memo, &commit);
        };
        QTest::newRow("a press") << nothing << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        };
        QTest::newRow("an accessible replacement") << nothing << +[](TMemo* memo) {
            QAccessible::queryAccessibleInterface(memo)->editableTextInterface()->replaceText(
                2, 5, u"XY"_s);
        };
        QTest::newRow("undoing typing")
            << +[](TMemo* memo) { Type(memo, {u" ab"_s}); } << +[](TMemo* memo) { memo->Undo(); };
        // The undo belongs to the preparation, so the copy starts without " ab" and must gain it
        // from what the redo tells.
        QTest::newRow("redoing typing") << +[](TMemo* memo) {
            Type(memo, {u" ab"_s});
            memo->Undo();
        } << +[](TMemo* memo) { memo->Redo(); };
        QTest::newRow("undoing a paste over a selection") << +[](TMemo* memo) {
            memo->Select(6, 11);
            Paste(memo, u"there"_s);
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Z, Qt::ControlModifier); };
        QTest::newRow("undoing a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Z, Qt::ControlModifier); };
        QTest::newRow("redoing a press") << +[](TMemo* memo) {
            memo->Clear();
            memo->Lines().Add("result");
            memo->Undo();
        } << +[](TMemo* memo) { Key(memo, Qt::Key_Y, Qt::ControlModifier); };
    }

    void assistiveTechnologyIsToldEveryEdit() {
        QFETCH(Action, before);
        QFETCH(Action, edit);
        AccessibleEvents events;
        QVERIFY(events.IsActive());
        Type(input_, {u"Hello world"_s});
        before(input_);
        // Taken after the preparation, so the events up to here are already in the copy and have
        // to be forgotten, or they would be applied twice.
        QString followed = input_->PlainText();
        events.Forget();
        edit(input_);
        // An edit that did nothing would tell nothing and pass the comparison at the end, so a
        // real change is required first.
        QVERIFY(followed != input_->PlainText());
        for (const AccessibleEvents::Told& change : events.TextChangesOf(input_)) {
            QVERIFY2(Follow(followed, change),
                     qPrintable(u"\"%1\" removed and \"%2\" inserted at %3 in \"%4\""_s
                                    .arg(change.removed, change.inserted)
                                    .arg(change.position)
                                    .arg(followed)));
        }
        QCOMPARE(followed, input_->PlainText());
    }

    // Every new selection, made with keys or the mouse, is told to assistive technology.
    void assistiveTechnologyIsToldOfSelections_data() { AddSelectingRows(); }

    void assistiveTechnologyIsToldOfSelections() {
        QFETCH(Action, select);
        AccessibleEvents events;
        Type(input_, {u"first line"_s, u"second line"_s});
        events.Forget();
        select(input_);
        // The caret may stand before the anchor, while the told selection is compared as start and
        // end, so the two are put in order.
        const auto from = int(std::min(input_->AnchorPosition(), input_->CaretPosition()));
        const auto to = int(std::max(input_->AnchorPosition(), input_->CaretPosition()));
        QVERIFY(from < to);
        const std::vector<AccessibleEvents::Told> told =
            events.Of(input_, QAccessible::TextSelectionChanged);
        // Selecting by several keys or mouse moves may tell several selections; only the last has
        // to match the final state. The check also keeps back() from being called on an empty
        // vector.
        QVERIFY(!told.empty());
        QCOMPARE(std::pair(told.back().selectionStart, told.back().selectionEnd),
                 std::pair(from, to));
    }
};

// Expands to main. The moc file included after it holds the code that Q_OBJECT needs for a class
// defined in a .cpp file.
CONVERTER_TEST_MAIN(TextAreaAccessibilityTest)
#include "TextAreaAccessibilityTest.moc"
