// The offsets where a text's lines start, kept as code editors keep them, so that an edit costs
// time in proportion to the edit and not to the number of lines.
//
// The starts lie in a split vector: an array with a gap where the last line was inserted or
// removed, so that lines broken or joined near one another move nothing but the gap. An edit
// inside a line moves every later start by the same amount; that shift is kept once, for all
// the starts after one line, and applied to them only as later edits pass over them (the lazy
// step), so typing anywhere in eight million lines touches one number a key.
//
// Line 0 always starts at 0. Only Reserve allocates; every edit after it cannot fail.

#ifndef CONVERTER_LINEINDEX_H
#define CONVERTER_LINEINDEX_H

#include <cstddef>
#include <vector>

class LineIndex {
public:
    LineIndex() : starts_{0}, gapStart_(1), gapEnd_(1) {}

    std::size_t Count() const { return starts_.size() - GapSize(); }
    std::size_t Start(std::size_t line) const {
        return Stored(line) + (line > stepLine_ ? stepShift_ : 0);
    }
    // The last line that starts at or before `offset`.
    std::size_t LineOf(std::size_t offset) const;

    // Makes room for `more` lines, so that as many Inserts cannot fail.
    void Reserve(std::size_t more);
    // Every line after `line` starts `shift` codes later (modulo 2^64, so earlier for a
    // negative amount).
    void Shift(std::size_t line, std::size_t shift) noexcept;
    // A line that starts at `start` becomes line `line`; the lines from there on move up one.
    // Needs the room of a Reserve.
    void Insert(std::size_t line, std::size_t start) noexcept;
    // Lines `first` to `first + count - 1` go; line 0 never does.
    void Remove(std::size_t first, std::size_t count) noexcept;
    // Becomes these starts, which begin with 0.
    void Assign(std::vector<std::size_t> starts) noexcept;

private:
    std::size_t GapSize() const { return gapEnd_ - gapStart_; }
    std::size_t Stored(std::size_t line) const {
        return starts_[line < gapStart_ ? line : line + GapSize()];
    }
    std::size_t& Stored(std::size_t line) {
        return starts_[line < gapStart_ ? line : line + GapSize()];
    }
    void MoveGap(std::size_t line) noexcept;
    // Applies the pending shift to the lines up to `line`, which then carries the step.
    void StepForwardTo(std::size_t line) noexcept;
    // Takes the shift back out of the lines after `line`, which then carries the step.
    void StepBackTo(std::size_t line) noexcept;

    std::vector<std::size_t> starts_;
    std::size_t gapStart_;
    std::size_t gapEnd_;
    // The lines after stepLine_ start stepShift_ codes later than stored.
    std::size_t stepLine_ = 0;
    std::size_t stepShift_ = 0;
};

#endif  // CONVERTER_LINEINDEX_H
