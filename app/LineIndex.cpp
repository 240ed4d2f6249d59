#include "LineIndex.h"

#include <algorithm>
#include <cassert>
#include <cstring>

LineIndex::LineIndex()
    : places_(std::make_unique<std::uint8_t[]>(1)),
      placesRoom_(1),
      marks_(std::make_unique<converter::BlockMark[]>(1)),
      marksRoom_(1) {}

std::size_t LineIndex::Run::Kept(std::size_t position) const {
    const converter::BlockMark* const after = std::partition_point(
        marks, marks + markCount,
        [&](const converter::BlockMark& mark) { return Position(mark) <= position; });
    return (after[-1].block << 8) | places[position];
}

std::size_t LineIndex::Run::LastAtOrBefore(std::size_t offset) const {
    const std::size_t block = offset >> 8;
    const converter::BlockMark* const after =
        std::partition_point(marks, marks + markCount,
                             [&](const converter::BlockMark& mark) { return mark.block <= block; });
    const std::size_t from = Position(after[-1]);
    const std::size_t to = after == marks + markCount ? lines : Position(*after);
    if (after[-1].block < block) return to - 1;
    const auto atOrBefore = static_cast<std::size_t>(
        std::upper_bound(places + from, places + to, static_cast<std::uint8_t>(offset)) -
        (places + from));
    // None of the run: the line before it, in the block before, is the last.
    return from + atOrBefore - 1;
}

LineIndex::Run LineIndex::Before() const {
    return {places_.get(), marks_.get(), marksBefore_, before_, false};
}

LineIndex::Run LineIndex::After() const {
    return {places_.get() + placesRoom_ - after_, marks_.get() + marksRoom_ - marksAfter_,
            marksAfter_, after_, true};
}

std::size_t LineIndex::Start(std::size_t line) const {
    if (line < before_) return Before().Kept(line);
    return After().Kept(line - before_) + shift_;
}

std::size_t LineIndex::LineOf(std::size_t offset) const {
    if (after_ > 0 && Start(before_) <= offset)
        return before_ + After().LastAtOrBefore(offset - shift_);
    return Before().LastAtOrBefore(offset);
}

converter::PackedStarts LineIndex::BeforeEnd() const {
    return {places_.get() + before_, marks_.get() + marksBefore_, before_,
            marks_[marksBefore_ - 1].block};
}

void LineIndex::MarkAfterFront(std::size_t block) noexcept {
    if (after_ == 0 || (marksAfter_ > 0 && AfterFront().line == after_)) return;
    ++marksAfter_;
    assert(marksBefore_ + marksAfter_ <= marksRoom_);
    AfterFront() = {after_, block};
}

void LineIndex::Reserve(std::size_t more, std::size_t largestStart) {
    if (placesRoom_ - Count() < more) {
        const std::size_t room = Count() + more + std::max<std::size_t>(Count() / 8, 64);
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        std::memcpy(grown.get(), places_.get(), before_);
        std::memcpy(grown.get() + room - after_, places_.get() + placesRoom_ - after_, after_);
        places_ = std::move(grown);
        placesRoom_ = room;
    }
    const std::size_t wanted = MarksRoom(Count() + more, more, largestStart);
    if (marksRoom_ < wanted) {
        const std::size_t room = wanted + wanted / 8;
        auto grown = std::make_unique_for_overwrite<converter::BlockMark[]>(room);
        std::copy_n(marks_.get(), marksBefore_, grown.get());
        std::copy_n(marks_.get() + marksRoom_ - marksAfter_, marksAfter_,
                    grown.get() + room - marksAfter_);
        marks_ = std::move(grown);
        marksRoom_ = room;
    }
}

// The gap goes back over lines as they are kept; lines that owe a shift are brought up to date
// first, by taking the gap to the end on the way.
void LineIndex::MoveGapTo(std::size_t line) noexcept {
    if (line > before_) {
        MoveGapForward(line - before_);
    } else if (line < before_) {
        if (shift_ != 0) MoveGapForward(after_);
        MoveGapBackTo(line);
    }
}

// A shift moves the places of a run of lines that start in one block by the same amount, so a
// run goes over into the next block from the first line whose place passes 255, and after it, for
// the places rise along a run: each run gives the lines before the gap two marks at most, and its
// places are moved by one add each.
void LineIndex::MoveGapForward(std::size_t lines) noexcept {
    const std::uint8_t* const from = places_.get() + placesRoom_ - after_;
    const auto low = static_cast<std::uint8_t>(shift_);
    // Blocks are starts over 256, which lie below 2^56 when the starts do.
    const auto blockAfterShift = [&](std::size_t block, bool carried) {
        return (block + (shift_ >> 8) + carried) & (~std::size_t{0} >> 8);
    };
    converter::BlockMark* const marks = marks_.get();
    const auto mark = [&](std::size_t position, std::size_t block) {
        if (block == marks[marksBefore_ - 1].block) return;
        marks[marksBefore_++] = {before_ + position, block};
        assert(marksBefore_ + marksAfter_ <= marksRoom_);
    };
    std::size_t block = 0;
    for (std::size_t position = 0; position < lines;) {
        block = AfterFront().block;
        --marksAfter_;
        const std::size_t next = marksAfter_ > 0 ? after_ - AfterFront().line : after_;
        const std::uint8_t* const run = from + position;
        const std::uint8_t* const runEnd = from + std::min(next, lines);
        const std::uint8_t* const carried =
            low == 0 ? runEnd : std::partition_point(run, runEnd, [&](std::uint8_t place) {
                return place < 256 - low;
            });
        if (carried > run) mark(position, blockAfterShift(block, false));
        if (carried < runEnd)
            mark(static_cast<std::size_t>(carried - from), blockAfterShift(block, true));
        position = static_cast<std::size_t>(runEnd - from);
    }
    // Forward, each place is read before any write reaches it, however near the two sides lie.
    std::uint8_t* const to = places_.get() + before_;
    for (std::size_t line = 0; line < lines; ++line)
        to[line] = static_cast<std::uint8_t>(from[line] + low);
    before_ += lines;
    after_ -= lines;
    MarkAfterFront(block);
    if (after_ == 0) shift_ = 0;
}

void LineIndex::MoveGapBackTo(std::size_t line) noexcept {
    assert(shift_ == 0 && line > 0);
    const std::size_t moved = before_ - line;
    std::memmove(places_.get() + placesRoom_ - after_ - moved, places_.get() + line, moved);
    converter::BlockMark* const marks = marks_.get();
    const std::size_t firstGoing = static_cast<std::size_t>(
        std::partition_point(marks, marks + marksBefore_,
                             [&](const converter::BlockMark& mark) { return mark.line < line; }) -
        marks);
    const std::size_t lineBlock = marks[firstGoing - 1].block;
    // The line first after the gap shares the block of the line now before it.
    if (after_ > 0 && AfterFront().block == marks[marksBefore_ - 1].block) --marksAfter_;
    const std::size_t count = Count();
    for (std::size_t mark = marksBefore_; mark-- > firstGoing;) {
        const converter::BlockMark going = marks[mark];
        ++marksAfter_;
        AfterFront() = {count - going.line, going.block};
    }
    marksBefore_ = firstGoing;
    before_ = line;
    after_ += moved;
    MarkAfterFront(lineBlock);
}

void LineIndex::Shift(std::size_t line, std::size_t shift) noexcept {
    MoveGapTo(line + 1);
    if (after_ > 0) shift_ += shift;
}

void LineIndex::Remove(std::size_t first, std::size_t count) noexcept {
    if (count == 0) return;
    MoveGapTo(first);
    const std::size_t left = after_ - count;
    std::size_t block = 0;
    while (marksAfter_ > 0 && AfterFront().line > left) {
        block = AfterFront().block;
        --marksAfter_;
    }
    after_ = left;
    MarkAfterFront(block);
    if (after_ == 0) shift_ = 0;
}
