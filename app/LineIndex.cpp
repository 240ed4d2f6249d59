#include "LineIndex.h"

#include <algorithm>
#include <cstring>
#include <limits>

void LineIndex::Reserve(std::size_t more, std::size_t largestStart) {
    if (largestStart > std::numeric_limits<NarrowStart>::max() &&
        std::holds_alternative<SplitStarts<NarrowStart>>(starts_)) {
        starts_ = SplitStarts<WideStart>(std::get<SplitStarts<NarrowStart>>(starts_));
    }
    Visit([&](auto& starts) { starts.Reserve(more); });
}

template <typename Offset>
template <typename Narrower>
LineIndex::SplitStarts<Offset>::SplitStarts(const SplitStarts<Narrower>& narrower)
    : starts_(narrower.Count()), gapStart_(starts_.size()), gapEnd_(starts_.size()) {
    for (std::size_t line = 0; line < starts_.size(); ++line)
        starts_[line] = narrower.Start(line);
}

template <typename Offset>
std::size_t LineIndex::SplitStarts<Offset>::LineOf(std::size_t offset) const {
    std::size_t low = 0;
    std::size_t high = Count() - 1;
    while (low < high) {
        const std::size_t middle = low + (high - low + 1) / 2;
        if (Start(middle) <= offset) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

template <typename Offset>
void LineIndex::SplitStarts<Offset>::Reserve(std::size_t more) {
    if (GapSize() >= more) return;
    const std::size_t gap = more + std::max<std::size_t>(Count() / 8, 64);
    std::vector<Offset, UnwrittenAllocator<Offset>> grown(Count() + gap);
    std::copy_n(starts_.begin(), gapStart_, grown.begin());
    std::copy(starts_.begin() + static_cast<std::ptrdiff_t>(gapEnd_), starts_.end(),
              grown.begin() + static_cast<std::ptrdiff_t>(gapStart_ + gap));
    starts_.swap(grown);
    gapEnd_ = gapStart_ + gap;
}

template <typename Offset>
void LineIndex::SplitStarts<Offset>::MoveGap(std::size_t line) noexcept {
    Offset* const starts = starts_.data();
    if (line < gapStart_) {
        const std::size_t moved = gapStart_ - line;
        std::memmove(starts + gapEnd_ - moved, starts + line, moved * sizeof *starts);
        gapStart_ -= moved;
        gapEnd_ -= moved;
    } else if (line > gapStart_) {
        const std::size_t moved = line - gapStart_;
        std::memmove(starts + gapStart_, starts + gapEnd_, moved * sizeof *starts);
        gapStart_ += moved;
        gapEnd_ += moved;
    }
}

template <typename Offset>
void LineIndex::SplitStarts<Offset>::StepForwardTo(std::size_t line) noexcept {
    line = std::min(line, Count() - 1);
    if (stepShift_ == 0) {
        stepLine_ = line;
        return;
    }
    for (std::size_t i = stepLine_ + 1; i <= line; ++i)
        Stored(i) += stepShift_;
    stepLine_ = line;
}

template <typename Offset>
void LineIndex::SplitStarts<Offset>::StepBackTo(std::size_t line) noexcept {
    const std::size_t last = std::min(stepLine_, Count() - 1);
    if (stepShift_ == 0) {
        stepLine_ = line;
        return;
    }
    for (std::size_t i = line + 1; i <= last; ++i)
        Stored(i) -= stepShift_;
    stepLine_ = line;
}

// The step goes to the edited line by the shorter way: over the lines between, or, when the
// edit is far before the step, by applying the shift to every line after the step and starting
// a new one.
template <typename Offset>
void LineIndex::SplitStarts<Offset>::Shift(std::size_t line, std::size_t shift) noexcept {
    const auto narrowShift = static_cast<Offset>(shift);
    if (stepShift_ == 0 || stepLine_ >= Count() - 1) {
        stepLine_ = line;
        stepShift_ = narrowShift;
        return;
    }
    if (line >= stepLine_) {
        StepForwardTo(line);
    } else if (stepLine_ - line <= Count() - 1 - stepLine_) {
        StepBackTo(line);
    } else {
        StepForwardTo(Count() - 1);
        stepLine_ = line;
        stepShift_ = 0;
    }
    stepShift_ += narrowShift;
}

template <typename Offset>
void LineIndex::SplitStarts<Offset>::Remove(std::size_t first, std::size_t count) noexcept {
    if (count == 0) return;
    const std::size_t last = first + count - 1;
    if (stepLine_ < last) StepForwardTo(last);
    MoveGap(first);
    gapEnd_ += count;
    stepLine_ -= count;
}

template class LineIndex::SplitStarts<LineIndex::NarrowStart>;
template class LineIndex::SplitStarts<LineIndex::WideStart>;
