/*
 * Lets assistive technology read, select and edit a TMemo through Qt's accessibility interfaces. A
 * factory handed to Qt makes the interface object, which keeps no text or selection of its own and
 * asks the memo anew at each call. Offsets arrive as int and are clamped to the text, then results
 * go back as int. Work that may fail runs inside guard::Guarded with a fallback answer. The three
 * calls for text at, before and after an offset share one path: SegmentAt finds the stretch,
 * Segment reports its ends and text, and GuardedSegment wraps both.
 */
#include "MemoAccessible.h"

#include <algorithm>
#include <climits>

#include "Guard.h"
#include "Memo.h"

namespace {

// Assistive technology asks from another program: what does not fit is refused, and the box
// tells the user once the request is answered.
constexpr guard::When kAsked = guard::When::Later;

// Qt offers an object under its class name and then under those of its base classes; null leaves
// it to other factories. The name check is what makes the downcast to TMemo valid.
QAccessibleInterface* MakeMemoAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("TMemo") || !object->isWidgetType()) return nullptr;
    return guard::Guarded(
        [&]() -> QAccessibleInterface* { return new MemoAccessible(static_cast<TMemo*>(object)); },
        nullptr, kAsked);
}

// Sizes beyond int stop at INT_MAX instead of turning negative, which a caller could take for an
// error such as the -1 of offsetAtPoint.
int AsOffset(std::size_t offset) {
    return static_cast<int>(std::min<std::size_t>(offset, INT_MAX));
}

}  // namespace

void MemoAccessible::Install() {
    // The initialiser of the static runs on the first call, so later calls do nothing.
    static const bool installed = [] {
        QAccessible::installFactory(MakeMemoAccessible);
        return true;
    }();
    (void)installed;
}

MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a TMemo.
TMemo* MemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

std::size_t MemoAccessible::Clamped(int offset) const {
    // Negative offsets become 0 before the conversion to an unsigned type, where -1 would turn
    // into a huge number and land at the end. In a text of 10 codes, -1 gives 0 and 25 gives 10.
    return std::min(static_cast<std::size_t>(std::max(offset, 0)), Memo()->Size());
}

// Each interface is a separate base class at its own address within the object, so the cast to the
// exact base must come before the pointer turns into void*.
void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

// The lower offset comes first whichever way the selection was made: anchor 8 and caret 3 give 3
// and 8. An index other than 0, or no selection, gives 0 and 0.
void MemoAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0) return;
    *startOffset = AsOffset(std::min(Memo()->AnchorPosition(), Memo()->CaretPosition()));
    *endOffset = AsOffset(std::max(Memo()->AnchorPosition(), Memo()->CaretPosition()));
}

int MemoAccessible::selectionCount() const {
    return Memo()->AnchorPosition() != Memo()->CaretPosition() ? 1 : 0;
}

void MemoAccessible::addSelection(int startOffset, int endOffset) {
    // The memo has one anchor and one caret, hence one selection, so adding one replaces what was
    // there.
    setSelection(0, startOffset, endOffset);
}

void MemoAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) return;
    // Selecting from the caret to itself drops the selection and leaves the caret in place.
    guard::Guarded([&] { Memo()->Select(Memo()->CaretPosition(), Memo()->CaretPosition()); },
                   kAsked);
}

void MemoAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) return;
    guard::Guarded([&] { Memo()->Select(Clamped(startOffset), Clamped(endOffset)); }, kAsked);
}

int MemoAccessible::cursorPosition() const { return AsOffset(Memo()->CaretPosition()); }

void MemoAccessible::setCursorPosition(int position) {
    guard::Guarded([&] { Memo()->Select(Clamped(position), Clamped(position)); }, kAsked);
}

QString MemoAccessible::text(QAccessible::Text kind) const {
    if (kind == QAccessible::Value) {
        return guard::Guarded([&] { return Memo()->PlainText(); }, QString(), kAsked);
    }
    return QAccessibleWidget::text(kind);
}

QString MemoAccessible::text(int startOffset, int endOffset) const {
    const std::size_t from = Clamped(startOffset);
    // An end before the start is raised to the start, so 8 and 3 ask for the empty range at 8.
    return guard::Guarded([&] { return Memo()->Text(from, std::max(from, Clamped(endOffset))); },
                          QString(), kAsked);
}

int MemoAccessible::characterCount() const { return AsOffset(Memo()->Size()); }

QRect MemoAccessible::characterRect(int offset) const {
    return guard::Guarded([&] { return CharacterRect(Clamped(offset)); }, QRect(), kAsked);
}

// The width comes from the caret places on both sides of the code. With carets at x 10 and 18 the
// right edge is 17, since QRect counts its right edge in, and the width is 8. Where the next caret
// is on another row, or the text ends, the caret's own rectangle stands. Qt expects screen
// coordinates, hence the mapping from the viewport.
QRect MemoAccessible::CharacterRect(std::size_t at) const {
    TMemo* memo = Memo();
    QRect caret = memo->CaretRectAt(at);
    const QRect next = memo->CaretRectAt(std::min(at + 1, memo->Size()));
    if (next.y() == caret.y() && next.x() > caret.x()) caret.setRight(next.x() - 1);
    return QRect(memo->viewport()->mapToGlobal(caret.topLeft()), caret.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
    TMemo* memo = Memo();
    const QPoint inViewport = memo->viewport()->mapFromGlobal(point);
    // OffsetAt also answers for points outside the viewport, as selecting by mouse relies on, so
    // those must be turned away first.
    if (!memo->viewport()->rect().contains(inViewport)) return -1;
    return guard::Guarded([&] { return AsOffset(memo->OffsetAt(inViewport)); }, -1, kAsked);
}

void MemoAccessible::scrollToSubstring(int startIndex, int endIndex) {
    guard::Guarded([&] { Memo()->Select(Clamped(startIndex), Clamped(endIndex)); }, kAsked);
}

// The whole text counts as one run without attributes, whatever the offset.
QString MemoAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    (void)offset;
    return {};
}

MemoAccessible::Stretch MemoAccessible::SegmentAt(std::size_t offset,
                                                  QAccessible::TextBoundaryType boundary) const {
    TMemo* memo = Memo();
    const TextDocument& document = memo->Document();
    const std::size_t size = document.Size();
    // Past this check `offset` is a valid index, which the calls to At below need; the end of the
    // text gives an empty stretch.
    if (offset >= size) return {size, size};
    // A stretch that a line break ends takes the line break with it.
    const auto withLineBreak = [&](std::size_t end) {
        return end < size && document.At(end) == converter::CR ? end + 1 : end;
    };
    switch (boundary) {
        case QAccessible::CharBoundary:
            return {offset, offset + 1};
        case QAccessible::WordBoundary: {
            if (document.At(offset) == converter::CR) return {offset, offset + 1};
            // WordStart is asked from just after the code and WordEnd from the code itself, so
            // that both take in the code at `offset`.
            return {document.WordStart(offset + 1), document.WordEnd(offset)};
        }
        case QAccessible::LineBoundary: {
            Rows& rows = memo->RowsOfText();
            const std::size_t start = rows.RowStart(offset);
            // A row that ends by wrapping has no CR at its end and gains nothing here.
            return {start, withLineBreak(rows.RowEnd(start))};
        }
        case QAccessible::SentenceBoundary:
        case QAccessible::ParagraphBoundary: {
            const std::size_t line = document.LineOf(offset);
            return {document.LineStart(line), withLineBreak(document.LineEnd(line))};
        }
        case QAccessible::NoBoundary:
            break;
    }
    return {0, size};
}

QString MemoAccessible::Segment(Stretch segment, int* startOffset, int* endOffset) const {
    *startOffset = AsOffset(segment.first);
    *endOffset = AsOffset(segment.second);
    return Memo()->Text(segment.first, segment.second);
}

// A segment that cannot be made is none, at the offset asked about.
template <typename Find>
QString MemoAccessible::GuardedSegment(int offset, int* startOffset, int* endOffset,
                                       const Find& find) const {
    *startOffset = *endOffset = offset;
    // `find` runs inside the guard too, so a failure to locate the stretch is handled like a
    // failure to read it.
    return guard::Guarded([&] { return Segment(find(), startOffset, endOffset); }, QString(),
                          kAsked);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary,
                                     int* startOffset, int* endOffset) const {
    return GuardedSegment(offset, startOffset, endOffset,
                          [&] { return SegmentAt(Clamped(offset), boundary); });
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary,
                                         int* startOffset, int* endOffset) const {
    return GuardedSegment(offset, startOffset, endOffset, [&]() -> Stretch {
        const std::size_t start = SegmentAt(Clamped(offset), boundary).first;
        // The code just before this stretch belongs to the previous one. By paragraph in "ab", CR,
        // "cd", offset 4 lies in 3 to 5, so code 2 leads to 0 to 3. At start 0 nothing comes
        // before, and subtracting 1 would wrap round.
        return start == 0 ? Stretch{0, 0} : SegmentAt(start - 1, boundary);
    });
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary,
                                        int* startOffset, int* endOffset) const {
    return GuardedSegment(offset, startOffset, endOffset, [&] {
        // A stretch's end is exclusive, so it is the first code of the next one; after the last
        // stretch it equals the size and gives an empty result.
        return SegmentAt(SegmentAt(Clamped(offset), boundary).second, boundary);
    });
}

void MemoAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void MemoAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void MemoAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const std::size_t from = Clamped(startOffset);
    // A reversed range becomes an insertion at its start, as in text().
    guard::Guarded([&] { Memo()->Replace(from, std::max(from, Clamped(endOffset)), text); },
                   kAsked);
}
