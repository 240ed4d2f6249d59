#include "TextDocument.h"

#include <algorithm>
#include <cassert>
#include <type_traits>
#include <utility>

namespace {

constexpr char kLineBreak = converter::CR;

// Typed codes go into a buffer of this size at most; a bigger insertion, a paste, becomes a
// buffer of its own as it is.
constexpr std::size_t kTypedBuffer = std::size_t{64} << 10;

// Grows `items` to hold `size` at least, doubling, so that a run of edits does not copy them
// each time.
template <typename Item>
void MakeRoom(std::vector<Item>& items, std::size_t size) {
    if (size > items.capacity()) items.reserve(std::max(size, 2 * items.capacity()));
}

enum class CodeClass { Blank, Word, Other, LineBreak };

}  // namespace

converter::Text TextDocument::Change::RemovedCodes(std::size_t most) const {
    converter::Text codes;
    codes.reserve(std::min(removed, most));
    for (const Piece& piece : *removedPieces) {
        if (codes.size() == most) break;
        codes += piece.Codes().substr(0, most - codes.size());
    }
    return codes;
}

// Room for the first edits is made here, so that the first key after a paste costs no more
// than the next.
TextDocument::TextDocument(std::bitset<256> wordCodes)
    : wordCodes_(wordCodes), typed_(std::make_shared<std::string>()) {
    typed_->reserve(kTypedBuffer);
    pieces_.reserve(16);
    pieceStarts_.reserve(16);
}

// ---- Reading ----

std::size_t TextDocument::PieceAt(std::size_t offset) const {
    return static_cast<std::size_t>(
        std::upper_bound(pieceStarts_.begin(), pieceStarts_.end(), offset) - pieceStarts_.begin() -
        1);
}

char TextDocument::At(std::size_t offset) const {
    const std::size_t piece = PieceAt(offset);
    return pieces_[piece].Codes()[offset - pieceStarts_[piece]];
}

std::string_view TextDocument::Stretch(std::size_t from, std::size_t to) const {
    if (from >= to) return {};
    const std::size_t piece = PieceAt(from);
    const std::string_view codes = pieces_[piece].Codes().substr(from - pieceStarts_[piece]);
    return codes.substr(0, to - from);
}

converter::Text TextDocument::Copy(std::size_t from, std::size_t to) const {
    converter::Text codes;
    codes.reserve(to - from);
    for (std::size_t at = from; at < to;) {
        const std::string_view stretch = Stretch(at, to);
        codes += stretch;
        at += stretch.size();
    }
    return codes;
}

std::string_view TextDocument::Contiguous() {
    if (pieces_.empty()) return {};
    if (pieces_.size() > 1) {
        auto whole = std::make_shared<std::string>(Copy(0, size_));
        pieces_.resize(1);
        pieces_.front() = Piece{std::move(whole), 0, size_};
        pieceStarts_.resize(1);
    }
    return pieces_.front().Codes();
}

std::size_t TextDocument::LineOf(std::size_t offset) const {
    if (offset >= knownLineFrom_ && offset < knownLineTo_) return knownLine_;
    knownLine_ = lines_.LineOf(offset);
    knownLineFrom_ = lines_.Start(knownLine_);
    knownLineTo_ = knownLine_ < LineBreakCount() ? lines_.Start(knownLine_ + 1) : size_ + 1;
    return knownLine_;
}

// ---- The caret and the selection ----

void TextDocument::Select(std::size_t anchor, std::size_t caret) {
    anchor = std::min(anchor, size_);
    caret = std::min(caret, size_);
    history_.EndTyping();
    if (anchor == anchor_ && caret == caret_) return;
    anchor_ = anchor;
    caret_ = caret;
    if (observer_) observer_->SelectionChanged();
}

// ---- Words ----

namespace {

CodeClass ClassOf(char code, const std::bitset<256>& wordCodes) {
    if (code == kLineBreak) return CodeClass::LineBreak;
    if (code == ' ' || code == '\t') return CodeClass::Blank;
    return wordCodes[static_cast<unsigned char>(code)] ? CodeClass::Word : CodeClass::Other;
}

}  // namespace

bool TextDocument::IsWordCode(std::size_t offset) const {
    return offset < size_ && wordCodes_[static_cast<unsigned char>(At(offset))];
}

std::size_t TextDocument::WordStart(std::size_t offset) const {
    if (offset == 0) return 0;
    const CodeClass kind = ClassOf(At(offset - 1), wordCodes_);
    if (kind == CodeClass::LineBreak) return offset;
    while (offset > 0 && ClassOf(At(offset - 1), wordCodes_) == kind)
        --offset;
    return offset;
}

std::size_t TextDocument::WordEnd(std::size_t offset) const {
    if (offset == size_) return offset;
    const CodeClass kind = ClassOf(At(offset), wordCodes_);
    if (kind == CodeClass::LineBreak) return offset;
    while (offset < size_ && ClassOf(At(offset), wordCodes_) == kind)
        ++offset;
    return offset;
}

std::size_t TextDocument::NextWordStart(std::size_t offset) const {
    if (offset < size_ && ClassOf(At(offset), wordCodes_) == CodeClass::LineBreak)
        return offset + 1;
    offset = WordEnd(offset);
    while (offset < size_ && ClassOf(At(offset), wordCodes_) == CodeClass::Blank)
        ++offset;
    return offset;
}

std::size_t TextDocument::PreviousWordStart(std::size_t offset) const {
    while (offset > 0 && ClassOf(At(offset - 1), wordCodes_) == CodeClass::Blank)
        --offset;
    if (offset > 0 && ClassOf(At(offset - 1), wordCodes_) == CodeClass::LineBreak)
        return offset - 1;
    return WordStart(offset);
}

// ---- Pieces ----

std::vector<TextDocument::Piece> TextDocument::Pieces(std::size_t from, std::size_t to) const {
    std::vector<Piece> pieces;
    if (from >= to) return pieces;
    const std::size_t first = PieceAt(from);
    const std::size_t last = PieceAt(to - 1);
    pieces.reserve(last - first + 1);
    for (std::size_t i = first; i <= last; ++i) {
        const Piece& piece = pieces_[i];
        const std::size_t start = std::max(from, pieceStarts_[i]);
        const std::size_t end = std::min(to, pieceStarts_[i] + piece.length);
        pieces.push_back({piece.buffer, piece.start + start - pieceStarts_[i], end - start,
                          piece.withoutLineBreaks});
    }
    return pieces;
}

// A swap cuts at most two pieces and adds `pieces`.
std::size_t TextDocument::Prepare(const std::vector<Piece>& pieces, const Known& known) {
    const std::size_t most = pieces_.size() + pieces.size() + 2;
    MakeRoom(pieces_, most);
    MakeRoom(pieceStarts_, most);
    // As many line breaks as MoveLines writes starts for: the engine counts them by one rule.
    std::size_t lineBreaks = 0;
    std::size_t knownPieces = 0;
    if (const auto* unfolded = std::get_if<Unfolded>(&known)) {
        assert(unfolded->lineBreaks.Codes() - unfolded->lineBreaks.CrLfPairs() ==
               pieces.front().length);
        lineBreaks += unfolded->lineBreaks.LineBreaks();
        knownPieces = 1;
    } else if (const auto* folded = std::get_if<const converter::FoldedParts*>(&known)) {
        lineBreaks += (*folded)->LineBreaks();
        knownPieces = (*folded)->Count();
    }
    for (std::size_t piece = knownPieces; piece < pieces.size(); ++piece) {
        if (!pieces[piece].withoutLineBreaks)
            lineBreaks += converter::CountLineBreaks(pieces[piece].Codes());
    }
    lines_.Reserve(lineBreaks, size_ + LengthOf(pieces));
    return lineBreaks;
}

TextDocument::Change TextDocument::Put(std::size_t from, std::size_t to,
                                       const std::vector<Piece>& pieces, std::size_t lineBreaks,
                                       const Known& known,
                                       const std::vector<Piece>& removed) noexcept {
    const std::size_t lineBreaksBefore = LineBreakCount();
    const std::size_t inserted = LengthOf(pieces);
    SwapPieces(from, to, pieces);
    MoveLines(from, to, pieces, lineBreaks, known);
    size_ = size_ - (to - from) + inserted;
    knownLineFrom_ = 1;
    knownLineTo_ = 0;
    return {from, to - from, inserted,
            static_cast<std::ptrdiff_t>(LineBreakCount()) -
                static_cast<std::ptrdiff_t>(lineBreaksBefore),
            &removed};
}

// The pieces that hold codes of [from, to), or the one that `from` cuts, give way to what is
// left of them outside the range and the new pieces between.
void TextDocument::SwapPieces(std::size_t from, std::size_t to,
                              const std::vector<Piece>& pieces) noexcept {
    std::size_t first = pieces_.size();
    std::size_t last = first;
    Piece head{nullptr, 0, 0};
    Piece tail{nullptr, 0, 0};
    if (from < size_) {
        first = PieceAt(from);
        last = std::max(PieceAt(std::max(to, from + 1) - 1), first) + 1;
        const Piece& opening = pieces_[first];
        head = {opening.buffer, opening.start, from - pieceStarts_[first],
                opening.withoutLineBreaks};
        const Piece& closing = pieces_[last - 1];
        const std::size_t after = pieceStarts_[last - 1] + closing.length - std::max(to, from);
        tail = {closing.buffer, closing.start + closing.length - after, after,
                closing.withoutLineBreaks};
        if (to == from && pieceStarts_[first] == from) {
            // An insertion where a piece starts cuts nothing.
            last = first;
            head.length = tail.length = 0;
        }
    }
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first),
                  pieces_.begin() + static_cast<std::ptrdiff_t>(last));
    auto place = pieces_.begin() + static_cast<std::ptrdiff_t>(first);
    const std::size_t added = pieces.size() + (head.length > 0) + (tail.length > 0);
    if (tail.length > 0) place = pieces_.insert(place, std::move(tail));
    place = pieces_.insert(place, pieces.begin(), pieces.end());
    if (head.length > 0) pieces_.insert(place, std::move(head));

    const std::size_t merged = first == 0 ? 0 : first - 1;
    MergeNeighbours(merged, std::min(first + added + 1, pieces_.size()));
    pieceStarts_.resize(pieces_.size());
    std::size_t start = merged == 0 ? 0 : pieceStarts_[merged - 1] + pieces_[merged - 1].length;
    for (std::size_t i = merged; i < pieces_.size(); ++i) {
        pieceStarts_[i] = start;
        start += pieces_[i].length;
    }
}

// Codes typed one after another lie one after another in their buffer: their pieces become one,
// so that a long run of typing stays one piece.
void TextDocument::MergeNeighbours(std::size_t first, std::size_t last) noexcept {
    for (std::size_t i = last; i > first + 1; --i) {
        Piece& before = pieces_[i - 2];
        const Piece& after = pieces_[i - 1];
        if (before.buffer == after.buffer && before.start + before.length == after.start &&
            before.withoutLineBreaks == after.withoutLineBreaks) {
            before.length += after.length;
            pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
    }
}

// The lines that started in the removed codes go; those after move; the inserted codes' line
// breaks start lines of their own.
void TextDocument::MoveLines(std::size_t from, std::size_t to, const std::vector<Piece>& pieces,
                             std::size_t lineBreaks, const Known& known) noexcept {
    const std::size_t line = lines_.LineOf(from);
    lines_.Remove(line + 1, lines_.LineOf(to) - line);
    lines_.Shift(line, LengthOf(pieces) - (to - from));
    // An edit with no line break, a key above all, leaves the index's gap where it is: putting
    // no starts in would still move it, over every line between.
    if (lineBreaks == 0) return;
    std::size_t next = line + 1;
    std::size_t at = from;
    std::size_t first = 0;
    if (const auto* folded = std::get_if<const converter::FoldedParts*>(&known)) {
        const converter::FoldedParts& parts = **folded;
        lines_.InsertStarts(next, [&](converter::PackedStarts starts) {
            starts = converter::WriteLineStarts(pieces.front().buffer.Codes(), parts, at, starts);
            next = starts.line;
            return starts;
        });
        at += parts.Codes();
        first = parts.Count();
    }
    const auto* const unfolded = std::get_if<Unfolded>(&known);
    for (std::size_t index = first; index < pieces.size(); ++index) {
        const Piece& piece = pieces[index];
        if (!piece.withoutLineBreaks) {
            lines_.InsertStarts(next, [&](converter::PackedStarts starts) {
                starts = index == 0 && unfolded
                             ? converter::FoldLineBreaksWritingStarts(
                                   {unfolded->codes, unfolded->lineBreaks.Codes()}, unfolded->codes,
                                   unfolded->lineBreaks, at, starts)
                             : converter::WriteLineStarts(piece.Codes(), at, starts);
                next = starts.line;
                return starts;
            });
        }
        at += piece.length;
    }
}

// ---- Changes ----

void TextDocument::Tell(const Change& change) const noexcept {
    if (observer_) observer_->TextChanged(change);
}

void TextDocument::Replace(std::size_t from, std::size_t to, converter::Text codes, EditKind kind) {
    to = std::min(to, size_);
    from = std::min(from, to);
    const std::size_t length = codes.size();
    if (from == to && length == 0) return;
    std::vector<Piece> inserted;
    if (length > 0) {
        inserted.reserve(1);
        if (length > kTypedBuffer) {
            inserted.push_back({std::make_shared<const std::string>(std::move(codes)), 0, length});
        } else {
            // Typed codes share one buffer; once it is full, a new one takes its place and the
            // old one lives on in the pieces that use it.
            if (typed_->size() + length > kTypedBuffer) {
                auto fresh = std::make_shared<std::string>();
                fresh->reserve(kTypedBuffer);
                typed_ = std::move(fresh);
            }
            inserted.push_back({typed_, typed_->size(), length});
            // Codes past the end of what pieces use change nothing if the edit fails.
            typed_->append(codes);
        }
    }
    Apply(from, to, std::move(inserted), kind, from + length);
}

void TextDocument::ReplaceWith(std::size_t from, std::size_t to, std::vector<Piece> pieces,
                               const Unfolded* unfolded) {
    to = std::min(to, size_);
    from = std::min(from, to);
    if (!pieces.empty() && pieces.front().length == 0) unfolded = nullptr;
    std::erase_if(pieces, [](const Piece& piece) { return piece.length == 0; });
    const std::size_t length = LengthOf(pieces);
    if (from == to && length == 0) return;
    Apply(from, to, std::move(pieces), EditKind::Other, from + length, false,
          unfolded ? Known(*unfolded) : Known());
}

void TextDocument::Clear() {
    // Clearing an empty text would be an undo that does nothing; the Append that follows is the
    // press's one step.
    const bool wasEmpty = Empty();
    if (!wasEmpty) Apply(0, size_, {}, EditKind::Other, 0);
    history_.OpenGroup(wasEmpty);
}

void TextDocument::Append(converter::Text codes) {
    // The codes are looked through for line breaks here, or not at all.
    const converter::LineBreakParts lineBreaks(codes);
    const bool holdsNoLineBreak = lineBreaks.LineBreaks() == 0;
    // The line break after the codes goes after them as they came: folding leaves as many codes
    // as there are CR LF pairs between the two unused.
    const std::size_t folded = codes.size() - lineBreaks.CrLfPairs();
    codes.push_back(kLineBreak);
    const std::size_t lineBreakAt = codes.size() - 1;
    auto buffer = std::make_shared<std::string>(std::move(codes));
    const Unfolded unfolded{buffer->data(), lineBreaks};
    std::vector<Piece> inserted;
    inserted.reserve(2);
    if (folded > 0) inserted.push_back({buffer, 0, folded, holdsNoLineBreak});
    inserted.push_back({std::move(buffer), lineBreakAt, 1});
    const std::size_t end = size_;
    Apply(end, end, std::move(inserted), EditKind::Other, end == 0 ? 0 : end + folded + 1, true,
          folded > 0 && !holdsNoLineBreak ? Known(unfolded) : Known());
}

void TextDocument::Append(converter::FoldedResult result) {
    const converter::FoldedParts& parts = result.parts;
    result.buffer.push_back(kLineBreak);
    const std::size_t lineBreakAt = result.buffer.size() - 1;
    auto buffer = std::make_shared<std::string>(std::move(result.buffer));
    std::vector<Piece> inserted;
    inserted.reserve(parts.Count() + 1);
    for (unsigned part = 0; part < parts.Count(); ++part)
        inserted.push_back(
            {buffer, parts[part].from, parts[part].codes, parts[part].lineBreaks == 0});
    inserted.push_back({std::move(buffer), lineBreakAt, 1});
    const std::size_t end = size_;
    Apply(end, end, std::move(inserted), EditKind::Other, end == 0 ? 0 : end + parts.Codes() + 1,
          true, parts.LineBreaks() > 0 ? Known(&parts) : Known());
}

bool TextDocument::StartsWord(std::size_t from, const std::vector<Piece>& inserted) const {
    return !inserted.empty() &&
           wordCodes_[static_cast<unsigned char>(inserted.front().Codes()[0])] && from > 0 &&
           !IsWordCode(from - 1);
}

void TextDocument::Apply(std::size_t from, std::size_t to, std::vector<Piece> inserted,
                         EditKind kind, std::size_t caret, bool closesOpenGroup,
                         const Known& known) {
    // Everything that can fail comes first, so that a failure leaves all as it was.
    UndoHistory::Entry entry = history_.Plan({from, Pieces(from, to), LengthOf(inserted), kind,
                                              StartsWord(from, inserted), closesOpenGroup});
    const std::size_t lineBreaks = Prepare(inserted, known);
    // Nothing from here on fails: the threads that fold and index a big text, and the buffers
    // they take, give way to the calling thread where they cannot be had.
    const Change change = Put(from, to, inserted, lineBreaks, known, entry.Removed());
    caret_ = anchor_ = caret;
    Tell(change);
    history_.Record(entry);
}

std::vector<TextDocument::Piece> TextDocument::SwapStep(const UndoHistory::Step& step) {
    std::vector<Piece> current = Pieces(step.from, step.from + step.length);
    const std::size_t lineBreaks = Prepare(step.swapped, {});
    const Change change =
        Put(step.from, step.from + step.length, step.swapped, lineBreaks, {}, current);
    caret_ = anchor_ = step.from + change.inserted;
    Tell(change);
    return current;
}

void TextDocument::Undo() {
    if (CanUndo()) history_.Undone(SwapStep(history_.ToUndo()));
}

void TextDocument::Redo() {
    if (CanRedo()) history_.Redone(SwapStep(history_.ToRedo()));
}
