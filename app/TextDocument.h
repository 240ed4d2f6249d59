// What a text area holds, apart from how it is shown: its 8-bit codes, the starts of its lines,
// the caret and the selection's anchor, and the history that undo and redo walk.
//
// The codes lie in a piece table: a list of stretches of immutable buffers. A text taken over or
// pasted becomes a buffer of its own as it is, without a copy, and typing goes into a buffer of
// its own, so no edit ever copies the rest of the text; undo keeps the stretches it took out,
// not copies of them. Every line break is one CR. Offsets count codes from 0; a text of n CRs
// has n + 1 lines, the last one empty when the text ends in a line break.
//
// Every change (an edit, Clear, a new text taken over, an undo, a redo) goes through one path,
// all or nothing: it takes every allocation it needs before it changes anything, so that a
// std::bad_alloc leaves the codes, lines, caret and history as they were. After a change the
// observer is told once what changed.

#ifndef CONVERTER_TEXTDOCUMENT_H
#define CONVERTER_TEXTDOCUMENT_H

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Engine.h"
#include "LineIndex.h"
#include "Piece.h"
#include "UndoHistory.h"

class TextDocument {
public:
    using Piece = ::Piece;
    using EditKind = UndoHistory::EditKind;

    // What one change did: from `from` on, `removed` codes gave way to `inserted`, and the text
    // has `addedLines` more lines (fewer than none when it lost some). The removed codes are
    // readable through RemovedCodes for as long as the observer is being told: all of them, or
    // the first `most`.
    struct Change {
        std::size_t from;
        std::size_t removed;
        std::size_t inserted;
        std::ptrdiff_t addedLines;
        const std::vector<Piece>* removedPieces;
        converter::Text RemovedCodes(std::size_t most = SIZE_MAX) const;
    };

    class Observer {
    public:
        // The codes changed; the caret and anchor are already where the change leaves them.
        virtual void TextChanged(const Change& change) noexcept = 0;
        // The caret or the anchor moved without a change of the codes.
        virtual void SelectionChanged() noexcept = 0;

    protected:
        virtual ~Observer() = default;
    };

    // `wordCodes` are the codes that words are made of.
    explicit TextDocument(std::bitset<256> wordCodes);

    void SetObserver(Observer* observer) { observer_ = observer; }

    // ---- Reading ----
    std::size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    char At(std::size_t offset) const;
    // The codes from `from` on, as far as they lie in one stretch of memory, at most to `to`.
    std::string_view Stretch(std::size_t from, std::size_t to) const;
    converter::Text Copy(std::size_t from, std::size_t to) const;
    // The whole text as one stretch of memory, valid until the next change. Costs a copy of the
    // text once after edits have cut it into pieces.
    std::string_view Contiguous();

    // How many CRs the text holds: its lines are 0 to LineBreakCount(), the last one empty when
    // the text ends in a line break (and left out of an area's line list, TMemoLines::Count).
    std::size_t LineBreakCount() const { return lines_.Count() - 1; }
    std::size_t LineStart(std::size_t line) const { return lines_.Start(line); }
    // Where line `line` ends: at its CR, or at the end of the text.
    std::size_t LineEnd(std::size_t line) const {
        return line < LineBreakCount() ? LineStart(line + 1) - 1 : size_;
    }
    // The line that `offset` (0 to Size()) stands in; the offset of a CR is in the line it ends.
    std::size_t LineOf(std::size_t offset) const;

    // ---- The caret and the selection ----
    std::size_t Caret() const { return caret_; }
    std::size_t Anchor() const { return anchor_; }
    std::size_t SelectionStart() const { return std::min(anchor_, caret_); }
    std::size_t SelectionEnd() const { return std::max(anchor_, caret_); }
    bool HasSelection() const { return anchor_ != caret_; }
    // Both clamped to the text. Ends a run of typing.
    void Select(std::size_t anchor, std::size_t caret);

    // ---- Words ----
    bool IsWordCode(std::size_t offset) const;
    // The start and the end of the run of like codes (word codes, blanks, or others) that
    // `offset` stands in or after; a line break is a run of its own.
    std::size_t WordStart(std::size_t offset) const;
    std::size_t WordEnd(std::size_t offset) const;
    // Past this run and the blanks after it; a line break stops it.
    std::size_t NextWordStart(std::size_t offset) const;
    // The start of this run, or of the one before, passing blanks; a line break stops it.
    std::size_t PreviousWordStart(std::size_t offset) const;

    // The pieces that hold the codes from `from` to `to`: a copy of them that costs nothing,
    // since buffers never change, and stays as it is whatever the text does next.
    std::vector<Piece> Pieces(std::size_t from, std::size_t to) const;

    // ---- Changes ----
    // Puts `codes` (line breaks as CRs) in place of the codes from `from` to `to`, and leaves
    // the caret after them; nothing changes where nothing would.  Replace(0, 0, "ab\rc") on an
    // empty text makes lines "ab" and "c"
    void Replace(std::size_t from, std::size_t to, converter::Text codes,
                 EditKind kind = EditKind::Other);
    // Codes that come in with their line breaks as they were (CR LF, lone CRs, lone LFs), counted
    // already: the first piece of an edit, which lies at `codes` in a buffer that nothing else
    // uses yet, and which is as long as they are once folded. The edit folds them in place as it
    // writes their line starts, in one pass over them.
    struct Unfolded {
        char* codes;
        const converter::LineBreakParts& lineBreaks;
    };
    // The same with codes that are already pieces, such as another area's, or another program's
    // that are `unfolded` still.
    void ReplaceWith(std::size_t from, std::size_t to, std::vector<Piece> pieces,
                     const Unfolded* unfolded = nullptr);
    // Empties the text, and opens an undo group that the next Append joins.
    void Clear();
    // Appends `codes` and a line break without copying them (CR LF, lone CRs and lone LFs in
    // them folded into one CR each), and closes the group a Clear opened. The caret goes to the
    // start of a text that was empty, after the codes otherwise.
    void Append(converter::Text codes);
    // The same for a press's result, folded and counted already: its parts become pieces of their
    // buffer as they lie, and only their line starts are written; parts of no line break are not
    // looked through at all.
    void Append(converter::FoldedResult result);

    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    void Undo();
    void Redo();
    // The bytes of replaced text the history keeps.
    std::size_t UndoMemory() const { return history_.Memory(); }

private:
    // What an edit knows already of its first pieces, so that they are not counted again: nothing,
    // the first piece unfolded still, or the first pieces the parts of a press's result, one a
    // part, folded and counted.
    using Known = std::variant<std::monostate, Unfolded, const converter::FoldedParts*>;

    std::size_t PieceAt(std::size_t offset) const;
    // Whether the first of `inserted`, put in at `from`, starts a word.
    bool StartsWord(std::size_t from, const std::vector<Piece>& inserted) const;
    // Makes the room that putting `pieces` in needs, for pieces and line starts, and gives how
    // many line breaks they hold, those of the first ones `known`.
    std::size_t Prepare(const std::vector<Piece>& pieces, const Known& known);
    // Puts `pieces`, with the `lineBreaks` that Prepare gave, in place of the codes from `from`
    // to `to`, which `removed` held, and says what changed. Needs the room of Prepare.
    Change Put(std::size_t from, std::size_t to, const std::vector<Piece>& pieces,
               std::size_t lineBreaks, const Known& known,
               const std::vector<Piece>& removed) noexcept;
    // The two halves of Put: the list of pieces, and the line starts.
    void SwapPieces(std::size_t from, std::size_t to, const std::vector<Piece>& pieces) noexcept;
    // Makes one of the pieces from `first` to `last` that lie one after another in a buffer.
    void MergeNeighbours(std::size_t first, std::size_t last) noexcept;
    void MoveLines(std::size_t from, std::size_t to, const std::vector<Piece>& pieces,
                   std::size_t lineBreaks, const Known& known) noexcept;

    // The one path of every edit: plans its step and prepares its room, which may fail, then
    // puts the pieces in, tells the observer and records the step, which cannot. The Append
    // that `closesOpenGroup` joins the step of the Clear before it; what is `known` of the first
    // inserted pieces is not counted again.
    void Apply(std::size_t from, std::size_t to, std::vector<Piece> inserted, EditKind kind,
               std::size_t caret, bool closesOpenGroup = false, const Known& known = {});
    // Swaps `step` back, for an undo, or forward again, for a redo; gives the pieces it took out.
    std::vector<Piece> SwapStep(const UndoHistory::Step& step);
    void Tell(const Change& change) const noexcept;

    std::bitset<256> wordCodes_;
    Observer* observer_ = nullptr;

    std::vector<Piece> pieces_;
    std::vector<std::size_t> pieceStarts_;  // where each piece starts in the text
    std::size_t size_ = 0;
    LineIndex lines_;
    // The line last looked up, from its start to the next line's: rows and paints ask for the
    // same few lines many times over.
    mutable std::size_t knownLine_ = 0;
    mutable std::size_t knownLineFrom_ = 1;
    mutable std::size_t knownLineTo_ = 0;
    // Typed codes go here; pieces keep it alive once a new one takes its place.
    std::shared_ptr<std::string> typed_;

    std::size_t caret_ = 0;
    std::size_t anchor_ = 0;

    UndoHistory history_;
};

#endif  // CONVERTER_TEXTDOCUMENT_H
