// The offsets where a text's lines start, kept as code editors keep them, so that an edit costs
// time in proportion to the edit and not to the number of lines, and packed into about a byte a
// line, so that a text of many short lines does not take more for its index than for its codes.
//
// The starts lie in a split array: the lines before the gap, where the last edit was, from the
// front of the room, and the lines after it from the back, so that lines broken or joined near
// one another move nothing but the gap. Each line keeps its start packed (see PackedStarts): a
// byte for its place in a block of 256 codes, and a mark where a run of lines goes into another
// block. The marks after the gap count their lines from the end of the text, and the starts
// after it are kept as they were before the edits since they went there, less one shift that all
// of them owe: so an edit inside a line, a key above all, changes one number, however many lines
// follow, and the starts after the gap are brought up to date only as the gap passes over them.
//
// Line 0 always starts at 0 and lies before the gap. Only Reserve allocates; every edit after it
// cannot fail.

#ifndef CONVERTER_LINEINDEX_H
#define CONVERTER_LINEINDEX_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Engine.h"

class LineIndex {
public:
    LineIndex();

    // The most that an index takes for a text of `codes` codes and `lineBreaks` line breaks, its
    // old room and its grown one side by side while Reserve grows it.
    static std::size_t MostBytesFor(std::size_t codes, std::size_t lineBreaks) {
        const std::size_t lines = lineBreaks + 1;
        return 2 * (lines + sizeof(converter::BlockMark) * MarksRoom(lines, lineBreaks, codes));
    }

    std::size_t Count() const { return before_ + after_; }
    std::size_t Start(std::size_t line) const;
    // The last line that starts at or before `offset`.
    std::size_t LineOf(std::size_t offset) const;

    // Makes room for `more` lines, so that inserting as many cannot fail, in a text whose lines
    // start at `largestStart` at most, until the next Reserve.
    void Reserve(std::size_t more, std::size_t largestStart);
    // Every line after `line` starts `shift` codes later (modulo 2^64, so earlier for a
    // negative amount).
    void Shift(std::size_t line, std::size_t shift) noexcept;
    // The lines whose starts `write(starts)` puts at `starts` (a converter::PackedStarts), in
    // order, become the lines from `line` on, and the lines from there on move up by as many.
    // `write` gives `starts` moved past what it put, within the room of a Reserve: many lines go
    // in at once, written where they stay.
    template <typename Write>
    void InsertStarts(std::size_t line, Write write) noexcept {
        MoveGapTo(line);
        const converter::PackedStarts end = write(BeforeEnd());
        before_ = end.line;
        marksBefore_ = static_cast<std::size_t>(end.marks - marks_.get());
        assert(before_ + after_ <= placesRoom_ && marksBefore_ + marksAfter_ <= marksRoom_);
    }
    // Lines `first` to `first + count - 1` go; line 0 never does.
    void Remove(std::size_t first, std::size_t count) noexcept;

private:
    // The room for the marks of `lines` lines that start below `largestStart`, `more` of them
    // still to come from the engine's writers, whose threads take more room than they keep. The
    // marks on each side of the gap take one a block at most, since each side's starts lie as far
    // apart as the text's.
    static std::size_t MarksRoom(std::size_t lines, std::size_t more, std::size_t largestStart) {
        const std::size_t onBothSides = 2 * (largestStart >> 8) + 4;
        return std::min(lines, onBothSides) + converter::MostBlockMarks(largestStart, more);
    }

    // The lines on one side of the gap: their places, and their marks, each for the line at
    // Position(mark) in the run.
    struct Run {
        const std::uint8_t* places;
        const converter::BlockMark* marks;
        std::size_t markCount;
        std::size_t lines;
        bool countsFromEnd;

        std::size_t Position(const converter::BlockMark& mark) const {
            return countsFromEnd ? lines - mark.line : mark.line;
        }
        // The start of the line at `position`, as the run keeps it.
        std::size_t Kept(std::size_t position) const;
        // The position of the last line kept as starting at or before `offset`, where the first
        // one does.
        std::size_t LastAtOrBefore(std::size_t offset) const;
    };
    Run Before() const;
    Run After() const;

    // Where a start put after the lines before the gap goes.
    converter::PackedStarts BeforeEnd() const;
    converter::BlockMark& AfterFront() const { return marks_[marksRoom_ - marksAfter_]; }
    // Marks the first line after the gap, where no mark does, as starting in `block`.
    void MarkAfterFront(std::size_t block) noexcept;

    void MoveGapTo(std::size_t line) noexcept;
    // Brings the first `lines` lines after the gap up to date, and puts them before it.
    void MoveGapForward(std::size_t lines) noexcept;
    // Puts the lines from `line` on after the gap, as they are, for a gap whose lines owe no shift.
    void MoveGapBackTo(std::size_t line) noexcept;

    std::unique_ptr<std::uint8_t[]> places_;
    std::size_t placesRoom_;
    std::unique_ptr<converter::BlockMark[]> marks_;
    std::size_t marksRoom_;
    std::size_t before_ = 1;
    std::size_t after_ = 0;
    std::size_t marksBefore_ = 1;
    std::size_t marksAfter_ = 0;
    // The lines after the gap start shift_ codes later than kept.
    std::size_t shift_ = 0;
};

#endif  // CONVERTER_LINEINDEX_H
