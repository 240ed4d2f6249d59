#include "MemoControl.h"

#include <QApplication>
#include <QDrag>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>
#include <algorithm>
#include <new>

#include "BusyPointer.h"
#include "CodePage.h"
#include "CodesMimeData.h"
#include "Guard.h"
#include "Memo.h"
#include "Memory.h"
#include "XSelection.h"

namespace {

// Bigger drags are refused: the X server takes no single transfer of many megabytes.
constexpr std::size_t kLargestDrag = std::size_t{1} << 20;

// A selection dragged past the viewport's edge scrolls a row every kDragScrollPace milliseconds
// over the square of the pixels it is out, counting at least kSlowestOut.
constexpr int kDragScrollPace = 4900;
constexpr int kSlowestOut = 7;

const QString kPlainText = QStringLiteral("text/plain");

// The keys that move the caret, each without and with selecting.
struct MotionKey {
    QKeySequence::StandardKey plain;
    QKeySequence::StandardKey selecting;
    Motion motion;
};
const MotionKey kMotionKeys[] = {
    {QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar, Motion::NextCode},
    {QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar, Motion::PreviousCode},
    {QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord, Motion::NextWord},
    {QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord, Motion::PreviousWord},
    {QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine, Motion::RowStart},
    {QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine, Motion::RowEnd},
    {QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine, Motion::NextRow},
    {QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine, Motion::PreviousRow},
    {QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage, Motion::NextPage},
    {QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage, Motion::PreviousPage},
    {QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument, Motion::TextStart},
    {QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument, Motion::TextEnd},
};

// The keys of the area's commands.
struct CommandKey {
    QKeySequence::StandardKey key;
    void (MemoControl::*command)();
};

// The texts of the context menu: Qt's own, so that they follow the desktop's language.
QString MenuText(const char* text) {
    return QCoreApplication::translate("QWidgetTextControl", text);
}

// Only text is text: a list of files, though it also offers their names as text (and Qt reads
// a list of links as text where there is none), inserts nothing. A link is its text.
bool HoldsText(const QMimeData* data) {
    if (!data || !data->hasText()) return false;
    const QList<QUrl> urls = data->urls();
    return urls.isEmpty() || !std::all_of(urls.begin(), urls.end(),
                                          [](const QUrl& url) { return url.isLocalFile(); });
}

// Another program's text as the UTF-8 it sent. Asked for "text/plain", Qt's X11 transfer turns
// the bytes into characters and QMimeData those into UTF-8 again: three copies of a big text at
// once, one of them twice its size. Offered as "text/plain;charset=utf-8", as on Wayland and by
// most X11 programs, the bytes come as they are.
QByteArray Utf8Of(const QMimeData& data) {
    const QString utf8Text = QStringLiteral("text/plain;charset=utf-8");
    return data.data(data.hasFormat(utf8Text) ? utf8Text : kPlainText);
}

}  // namespace

MemoControl::MemoControl(TMemo& memo)
    : QObject(&memo), memo_(memo), caret_(memo.Document(), memo.RowsOfText()) {}

MemoInput* MakeMemoInput(TMemo& memo) { return new MemoControl(memo); }

TextDocument& MemoControl::Document() const { return memo_.Document(); }

// ---- Keys ----

bool MemoControl::TakesShortcut(const QKeyEvent* key) const {
    return key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut) ||
           key->matches(QKeySequence::Paste) || key->matches(QKeySequence::Undo) ||
           key->matches(QKeySequence::Redo) || key->matches(QKeySequence::SelectAll) ||
           (!key->text().isEmpty() && !(key->modifiers() & Qt::ControlModifier));
}

void MemoControl::KeyPress(QKeyEvent* event) {
    for (const MotionKey& key : kMotionKeys) {
        if (event->matches(key.plain) || event->matches(key.selecting)) {
            return Move(key.motion, event->matches(key.selecting));
        }
    }
    static const CommandKey kCommandKeys[] = {
        {QKeySequence::Undo, &MemoControl::Undo},
        {QKeySequence::Redo, &MemoControl::Redo},
        {QKeySequence::SelectAll, &MemoControl::SelectAll},
        {QKeySequence::Copy, &MemoControl::Copy},
        {QKeySequence::Cut, &MemoControl::Cut},
        {QKeySequence::Paste, &MemoControl::Paste},
        {QKeySequence::DeleteStartOfWord, &MemoControl::DeleteWordBackward},
        {QKeySequence::DeleteEndOfWord, &MemoControl::DeleteWordForward},
        {QKeySequence::InsertLineSeparator, &MemoControl::BreakLine},
        {QKeySequence::InsertParagraphSeparator, &MemoControl::BreakLine},
        {QKeySequence::Backspace, &MemoControl::Backspace},
        {QKeySequence::Delete, &MemoControl::DeleteForward},
    };
    for (const CommandKey& key : kCommandKeys) {
        if (event->matches(key.key)) return (this->*key.command)();
    }
    const bool control = event->modifiers() & Qt::ControlModifier;
    // Redo has a key of its own on every desktop.
    if (control && (event->key() == Qt::Key_Y ||
                    (event->key() == Qt::Key_Z && event->modifiers() & Qt::ShiftModifier))) {
        return Redo();
    }
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return BreakLine();
        case Qt::Key_Backspace:
            return Backspace();
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return event->ignore();
        default:
            break;
    }
    const QString typed = event->text();
    const bool altGr = control && event->modifiers() & Qt::AltModifier;
    if (!typed.isEmpty() && (!control || altGr) && !(event->modifiers() & Qt::MetaModifier)) {
        return InsertText(typed);
    }
    event->ignore();
}

void MemoControl::Move(Motion motion, bool select) {
    const std::ptrdiff_t page = std::max(1, memo_.VisibleRows() - 1);
    if (motion == Motion::NextPage || motion == Motion::PreviousPage) {
        // A page moves the text in sight with the caret.
        memo_.ScrollRows(motion == Motion::NextPage ? page : -page);
    }
    caret_.Move(motion, select, page);
    if (select) OfferPrimarySelection();
}

void MemoControl::InsertText(QStringView characters) {
    TextDocument& document = Document();
    converter::Text codes = codepage::ToCodes(characters);
    // A code typed over a selection starts a run of typing, which the codes after it join.
    const bool typing = codes.size() == 1;
    document.Replace(document.SelectionStart(), document.SelectionEnd(), std::move(codes),
                     typing ? TextDocument::EditKind::Typing : TextDocument::EditKind::Other);
}

void MemoControl::BreakLine() {
    Document().Replace(Document().SelectionStart(), Document().SelectionEnd(),
                       converter::Text(1, converter::CR));
}

void MemoControl::Backspace() {
    TextDocument& document = Document();
    if (document.HasSelection()) return DeleteSelection();
    const std::size_t caret = document.Caret();
    if (caret > 0) document.Replace(caret - 1, caret, {}, TextDocument::EditKind::Backspace);
}

void MemoControl::DeleteForward() {
    TextDocument& document = Document();
    if (document.HasSelection()) return DeleteSelection();
    const std::size_t caret = document.Caret();
    if (caret < document.Size()) {
        document.Replace(caret, caret + 1, {}, TextDocument::EditKind::DeleteForward);
    }
}

void MemoControl::DeleteSelection() {
    TextDocument& document = Document();
    if (document.HasSelection())
        document.Replace(document.SelectionStart(), document.SelectionEnd(), {});
}

void MemoControl::DeleteWordBackward() {
    TextDocument& document = Document();
    if (document.HasSelection()) return DeleteSelection();
    document.Replace(document.PreviousWordStart(document.Caret()), document.Caret(), {});
}

void MemoControl::DeleteWordForward() {
    TextDocument& document = Document();
    if (document.HasSelection()) return DeleteSelection();
    document.Replace(document.Caret(), document.NextWordStart(document.Caret()), {});
}

void MemoControl::Undo() { Document().Undo(); }

void MemoControl::Redo() { Document().Redo(); }

void MemoControl::TextChanged() noexcept {
    caret_.Changed();
    // The word or the line a click selected may have moved.
    unit_ = Unit::Code;
}

void MemoControl::SelectAll() {
    Document().Select(0, Document().Size());
    OfferPrimarySelection();
}

// ---- Input methods ----

void MemoControl::InputMethod(QInputMethodEvent* event) {
    TextDocument& document = Document();
    if (!event->commitString().isEmpty() || event->replacementLength() > 0) {
        std::size_t from = document.SelectionStart();
        std::size_t to = document.SelectionEnd();
        if (event->replacementLength() > 0) {
            from = static_cast<std::size_t>(std::clamp<qsizetype>(
                static_cast<qsizetype>(document.Caret()) + event->replacementStart(), 0,
                static_cast<qsizetype>(document.Size())));
            to = std::min(from + static_cast<std::size_t>(event->replacementLength()),
                          document.Size());
        }
        document.Replace(from, to, codepage::ToCodes(event->commitString()));
    }
    // The caret stands where the input method says inside its composing text, at its end
    // unless it says otherwise.
    qsizetype cursor = event->preeditString().size();
    for (const QInputMethodEvent::Attribute& attribute : event->attributes()) {
        if (attribute.type == QInputMethodEvent::Cursor) cursor = attribute.start;
    }
    memo_.SetPreedit(event->preeditString(), cursor);
    event->accept();
}

QVariant MemoControl::InputMethodQuery(Qt::InputMethodQuery query) const {
    const TextDocument& document = Document();
    const std::size_t caret = document.Caret();
    const std::size_t line = document.LineOf(caret);
    const std::size_t lineStart = document.LineStart(line);
    switch (query) {
        case Qt::ImEnabled:
            return true;
        case Qt::ImCursorRectangle: {
            QRect rectangle = memo_.CaretRectAt(caret);
            rectangle.translate(memo_.viewport()->pos());
            return rectangle;
        }
        case Qt::ImFont:
            return memo_.font();
        case Qt::ImCursorPosition:
            return static_cast<int>(caret - lineStart);
        case Qt::ImAnchorPosition:
            return static_cast<int>(
                std::clamp(document.Anchor(), lineStart, document.LineEnd(line)) - lineStart);
        case Qt::ImSurroundingText:
            return memo_.Text(lineStart, document.LineEnd(line));
        case Qt::ImCurrentSelection:
            return memo_.SelectedText();
        case Qt::ImHints:
            return static_cast<int>(Qt::ImhMultiLine);
        default:
            return {};
    }
}

// ---- The clipboard and the primary selection ----

QMimeData* MemoControl::SelectionData() const {
    return new CodesMimeData(
        Document().Pieces(Document().SelectionStart(), Document().SelectionEnd()));
}

void MemoControl::Copy() {
    if (Document().HasSelection()) QApplication::clipboard()->setMimeData(SelectionData());
}

void MemoControl::Cut() {
    Copy();
    DeleteSelection();
}

void MemoControl::Paste() { PasteFrom(QClipboard::Clipboard, std::nullopt); }

void MemoControl::OfferPrimarySelection() {
    if (Document().HasSelection() && QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setMimeData(SelectionData(), QClipboard::Selection);
    }
}

// Whatever the clipboard or the selection holds, no owner and no text included, the area
// inserts its text or nothing.
void MemoControl::PasteFrom(QClipboard::Mode mode, std::optional<std::size_t> at) {
    QClipboard* clipboard = QApplication::clipboard();
    const bool ours =
        mode == QClipboard::Selection ? clipboard->ownsSelection() : clipboard->ownsClipboard();
    // Another program's text comes over the X server at its pace, however big it is.
    const BusyPointer busy(!ours);
    const QMimeData* data = clipboard->mimeData(mode);
    if (!HoldsText(data)) return;
    if (!ours) {
        const auto selection = mode == QClipboard::Selection ? xselection::Selection::Primary
                                                             : xselection::Selection::Clipboard;
        std::optional<QByteArray> utf8 = xselection::ReadUtf8(
            selection, [](std::size_t bytes) { memory::EnsureMemoryFor(bytes); });
        if (utf8) {
            return InsertUtf8(std::move(*utf8), at.value_or(Document().SelectionStart()),
                              at.value_or(Document().SelectionEnd()));
        }
    }
    InsertMimeData(data, at, !ours);
}

void MemoControl::InsertMimeData(const QMimeData* data, std::optional<std::size_t> at,
                                 bool fromAnotherProgram) {
    TextDocument& document = Document();
    const std::size_t from = at.value_or(document.SelectionStart());
    const std::size_t to = at ? *at : document.SelectionEnd();
    // An area's own codes come over as they are, without a trip through characters.
    if (const auto* codes = dynamic_cast<const CodesMimeData*>(data)) {
        return document.ReplaceWith(from, to, codes->Pieces());
    }
    // Another program's text comes over as bytes; ASCII ones are codes as they are, without
    // a string of characters made of them first.
    if (fromAnotherProgram) {
        QByteArray bytes = Utf8Of(*data);
        // Where Qt's transfer could not take the text (too big for it, or for the memory left)
        // it gives no bytes at all, not even an empty text: refused as a text too big is.
        if (bytes.isNull()) throw std::bad_alloc();
        return InsertUtf8(std::move(bytes), from, to);
    }
    InsertCharacters(data->text(), from, to);
}

void MemoControl::InsertUtf8(QByteArray bytes, std::size_t from, std::size_t to) {
    const std::string_view view(bytes.data(), static_cast<std::size_t>(bytes.size()));
    // A paste too big for the memory the system can still give is refused at once, rather than
    // ended by the kernel half way.
    const converter::LineBreakParts lineBreaks(view);
    memory::EnsureMemoryForText(view.size(), lineBreaks.LineBreaks());
    if (codepage::IsAscii(view)) {
        if (view.empty()) return;
        // The bytes become codes where they lie, without a copy, their line breaks folded in
        // place as the edit indexes them; the piece keeps the bytes alive.
        auto owner = std::make_shared<QByteArray>(std::move(bytes));
        // The only reference to the bytes, so this takes them as they are, without a copy.
        char* const codes = owner->data();
        const TextDocument::Unfolded unfolded{codes, lineBreaks};
        const TextDocument::Piece piece{CodesBuffer(std::move(owner), codes), 0,
                                        view.size() - lineBreaks.CrLfPairs(),
                                        lineBreaks.LineBreaks() == 0};
        Document().ReplaceWith(from, to, {piece}, &unfolded);
        return;
    }
    // Characters beyond ASCII go through the code page: at most one character of two bytes for
    // each byte.
    memory::EnsureMemoryFor(memory::SaturatingMultiply(view.size(), 2));
    InsertCharacters(QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size())), from, to);
}

void MemoControl::InsertCharacters(const QString& characters, std::size_t from, std::size_t to) {
    if (characters.isEmpty()) return;
    memory::EnsureMemoryForText(
        static_cast<std::size_t>(characters.size()),
        static_cast<std::size_t>(characters.count(u'\n') + characters.count(u'\r')));
    Document().Replace(from, to, codepage::ToCodes(characters));
}

// ---- The mouse ----

bool MemoControl::MousePress(QMouseEvent* event) {
    TextDocument& document = Document();
    const QPoint point = event->position().toPoint();
    const std::size_t at = memo_.OffsetAt(point);
    if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
        // The primary selection goes where the click is, and never over the area's own
        // selection.
        PasteFrom(QClipboard::Selection, at);
        return true;
    }
    if (event->button() != Qt::LeftButton) return false;
    pressPoint_ = point;
    if (tripleClickTimer_.isActive() &&
        (point - tripleClickPoint_).manhattanLength() < QApplication::startDragDistance()) {
        tripleClickTimer_.stop();
        SelectLineOnTripleClick(at);
        return true;
    }
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    mayDrag_ = !extend && document.HasSelection() && at >= document.SelectionStart() &&
               at < document.SelectionEnd();
    if (mayDrag_) return true;
    selectingByMouse_ = true;
    if (extend) return ExtendTo(at, point);
    unit_ = Unit::Code;
    document.Select(at, at);
    return true;
}

void MemoControl::MouseMove(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    TextDocument& document = Document();
    const QPoint point = event->position().toPoint();
    if (mayDrag_) {
        if ((point - pressPoint_).manhattanLength() < QApplication::startDragDistance()) return;
        mayDrag_ = false;
        if (document.SelectionEnd() - document.SelectionStart() <= kLargestDrag) {
            StartDrag();
            return;
        }
        // Too big to drag: the press starts a selection instead.
        selectingByMouse_ = true;
        unit_ = Unit::Code;
        document.Select(memo_.OffsetAt(pressPoint_), memo_.OffsetAt(pressPoint_));
    }
    if (!selectingByMouse_) return;
    ExtendTo(memo_.OffsetAt(point), point);
    if (memo_.viewport()->rect().contains(point)) {
        dragScrollTimer_.stop();
    } else if (!dragScrollTimer_.isActive()) {
        dragScrollTimer_.start(kDragScrollPace / (kSlowestOut * kSlowestOut), this);
    }
}

void MemoControl::MouseRelease(QMouseEvent* event) {
    dragScrollTimer_.stop();
    if (mayDrag_) {
        const std::size_t at = memo_.OffsetAt(event->position().toPoint());
        unit_ = Unit::Code;
        Document().Select(at, at);
    }
    mayDrag_ = false;
    if (selectingByMouse_) OfferPrimarySelection();
    selectingByMouse_ = false;
}

// The word a double click selects, and the one that a drag or a Shift+click from it then
// extends by, until a click elsewhere.
void MemoControl::MouseDoubleClick(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    TextDocument& document = Document();
    const std::size_t at = memo_.OffsetAt(event->position().toPoint());
    std::size_t end = document.WordEnd(at);
    const std::size_t start = document.WordStart(end == at ? at : at + 1);
    if (end == at && at > 0) end = document.WordEnd(document.WordStart(at));
    unit_ = Unit::Word;
    unitFrom_ = std::min(start, at);
    unitTo_ = std::max(end, at);
    mayDrag_ = false;
    selectingByMouse_ = true;
    document.Select(unitFrom_, unitTo_);
    tripleClickPoint_ = event->position().toPoint();
    tripleClickTimer_.start(QApplication::doubleClickInterval(), this);
    OfferPrimarySelection();
}

// A line with its line break, so that deleting it leaves no empty line behind.
void MemoControl::SelectLineOnTripleClick(std::size_t at) {
    TextDocument& document = Document();
    const std::size_t line = document.LineOf(at);
    unit_ = Unit::Line;
    unitFrom_ = document.LineStart(line);
    unitTo_ = LineEndWithBreak(line);
    mayDrag_ = false;
    selectingByMouse_ = true;
    document.Select(unitFrom_, unitTo_);
    OfferPrimarySelection();
}

std::size_t MemoControl::LineEndWithBreak(std::size_t line) const {
    const TextDocument& document = Document();
    return line < document.LineBreakCount() ? document.LineStart(line + 1) : document.Size();
}

// From the word or line first selected, the selection grows by whole words or lines towards
// `at`, its anchor at the far edge of what was first selected; back inside that, it is that
// again.
bool MemoControl::ExtendTo(std::size_t at, QPoint point) {
    TextDocument& document = Document();
    if (unit_ != Unit::Code && at >= unitFrom_ && at <= unitTo_) {
        document.Select(unitFrom_, unitTo_);
        return true;
    }
    const std::size_t anchor = at < unitTo_ ? unitTo_ : unitFrom_;
    switch (unit_) {
        case Unit::Code:
            document.Select(document.Anchor(), at);
            break;
        case Unit::Word:
            if (const auto edge = NearerWordEdge(at, point)) document.Select(anchor, *edge);
            break;
        case Unit::Line: {
            const std::size_t line = document.LineOf(at);
            document.Select(anchor,
                            at < unitTo_ ? document.LineStart(line) : LineEndWithBreak(line));
            break;
        }
    }
    return true;
}

// The edge nearer to `point` of the word under it, or none where `point` is over no word (over
// blanks, a line break, or a word that wraps onto the next row): there the selection stays.
std::optional<std::size_t> MemoControl::NearerWordEdge(std::size_t at, QPoint point) const {
    const TextDocument& document = Document();
    // The code under the pointer is the one before the nearest caret place or the one after it.
    for (const std::size_t code : {at, at - 1}) {
        if (code >= document.Size()) continue;
        const char here = document.At(code);
        if (here == converter::CR || here == ' ' || here == '\t') continue;
        const std::size_t start = document.WordStart(code + 1);
        const std::size_t end = document.WordEnd(code);
        const QRect startRect = memo_.CaretRectAt(start);
        const QRect endRect = memo_.CaretRectAt(end);
        if (startRect.y() != endRect.y() || point.x() < startRect.x() || point.x() > endRect.x())
            continue;
        return point.x() - startRect.x() < endRect.x() - point.x() ? start : end;
    }
    return std::nullopt;
}

// Past the viewport's edge the selection scrolls a row at a time, as Qt's editors do: every
// tenth of a second close to the edge, and the more often the further out the pointer is, its
// square, so that a selection can reach far in a big text and still stop on a row near the edge.
void MemoControl::ScrollWhileSelecting() {
    const QPoint point = memo_.viewport()->mapFromGlobal(QCursor::pos());
    const QRect visible = memo_.viewport()->rect();
    const int out = std::max(visible.top() - point.y(), point.y() - visible.bottom()) - 1;
    if (out < 0) return dragScrollTimer_.stop();
    const int distance = std::max(out, kSlowestOut);
    dragScrollTimer_.start(kDragScrollPace / (distance * distance), this);
    memo_.ScrollRows(point.y() < visible.top() ? -1 : 1);
    ExtendTo(memo_.OffsetAt(point), point);
}

void MemoControl::timerEvent(QTimerEvent* event) {
    if (event->timerId() == dragScrollTimer_.timerId()) {
        guard::Guarded([&] { ScrollWhileSelecting(); });
    } else if (event->timerId() == tripleClickTimer_.timerId()) {
        tripleClickTimer_.stop();
    }
}

// ---- Dragging and dropping ----

void MemoControl::StartDrag() {
    TextDocument& document = Document();
    const std::size_t from = document.SelectionStart();
    const std::size_t to = document.SelectionEnd();
    auto* drag = new QDrag(&memo_);
    drag->setMimeData(SelectionData());
    const Qt::DropAction action = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    // A move into another program, or into the other area, takes the codes away from here; a
    // move inside this area has done so already.
    if (action == Qt::MoveAction && drag->target() != memo_.viewport() && to <= document.Size()) {
        document.Replace(from, to, {});
    }
}

void MemoControl::DragEnter(QDragEnterEvent* event) {
    if (HoldsText(event->mimeData())) event->acceptProposedAction();
}

void MemoControl::DragMove(QDragMoveEvent* event) {
    if (!HoldsText(event->mimeData())) return event->ignore();
    memo_.SetDropCaret(memo_.OffsetAt(event->position().toPoint()));
    event->acceptProposedAction();
}

void MemoControl::DragLeave() { memo_.SetDropCaret(std::nullopt); }

void MemoControl::Drop(QDropEvent* event) {
    memo_.SetDropCaret(std::nullopt);
    if (!HoldsText(event->mimeData())) return event->ignore();
    TextDocument& document = Document();
    std::size_t at = memo_.OffsetAt(event->position().toPoint());
    if (event->source() == &memo_ && event->dropAction() == Qt::MoveAction) {
        // Moving inside the area: the dragged codes leave first; dropped onto themselves, they
        // stay where they are.
        const std::size_t from = document.SelectionStart();
        const std::size_t to = document.SelectionEnd();
        if (at >= from && at <= to) return event->ignore();
        document.Replace(from, to, {});
        if (at > to) at -= to - from;
    }
    const std::size_t sizeBefore = document.Size();
    InsertMimeData(event->mimeData(), at, event->source() == nullptr);
    if (document.Size() == sizeBefore) return event->ignore();
    event->acceptProposedAction();
    memo_.setFocus();
}

// ---- The context menu ----

void MemoControl::ContextMenu(QContextMenuEvent* event) {
    QMenu menu(&memo_);
    const bool selected = Document().HasSelection();
    const auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled,
                         void (MemoControl::*act)()) {
        QAction* action = menu.addAction(MenuText(text), this,
                                         [this, act] { guard::Guarded([&] { (this->*act)(); }); });
        action->setShortcut(key);
        action->setEnabled(enabled);
    };
    add("&Undo", QKeySequence::Undo, Document().CanUndo(), &MemoControl::Undo);
    add("&Redo", QKeySequence::Redo, Document().CanRedo(), &MemoControl::Redo);
    menu.addSeparator();
    add("Cu&t", QKeySequence::Cut, selected, &MemoControl::Cut);
    add("&Copy", QKeySequence::Copy, selected, &MemoControl::Copy);
    add("&Paste", QKeySequence::Paste, HoldsText(QApplication::clipboard()->mimeData()),
        &MemoControl::Paste);
    add("Delete", QKeySequence::UnknownKey, selected, &MemoControl::DeleteSelection);
    menu.addSeparator();
    add("Select All", QKeySequence::SelectAll, Document().Size() > 0, &MemoControl::SelectAll);
    menu.exec(event->globalPos());
}
