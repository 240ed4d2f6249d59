#include "Rows.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Lines shorter than this wrap from their start whenever asked, at no noticeable cost.
constexpr std::size_t kLongLine = 4096;
constexpr std::size_t kRowsPerMark = 8;
constexpr std::size_t kLinesMarked = 4;
constexpr std::size_t kFreshStartsMarked = 8;
constexpr double kFixedPerPixel = 64;
constexpr std::size_t kBlock = 16;
// How far a long line is settled as soon as it is asked for, and how far apart the rows past the
// settled part start afresh: a few milliseconds of wrapping at most for any row.
constexpr std::size_t kFirstSettled = std::size_t{4} << 20;
constexpr std::size_t kFreshStart = std::size_t{1} << 20;

// The last fresh row start at or before `offset` in a line that starts at `lineStart`, if the
// line is not settled there.
std::size_t FreshStartAtOrBefore(std::size_t lineStart, std::size_t offset) {
    return offset - (offset - lineStart) % kFreshStart;
}

}  // namespace

void Rows::SetMetrics(const Metrics& metrics) {
    metrics_ = metrics;
    const auto fixed = [](double pixels) { return std::llround(pixels * kFixedPerPixel); };
    std::transform(metrics.advances.begin(), metrics.advances.end(), fixedAdvances_.begin(), fixed);
    fixedTabStop_ = std::max<std::int64_t>(fixed(metrics.tabStop), 1);
    // A row of x units fits where x / 64 <= width, that is where x <= floor(width * 64).
    fixedWidth_ = static_cast<std::int64_t>(std::floor(metrics.width * kFixedPerPixel));
    marks_.clear();
    freshMarks_.clear();
}

// Every row a text shows costs one pass over its codes, and a 16 MiB line a wrap of it all, so
// the pass walks the buffer's memory directly, a stretch at a time, in blocks of sixteen codes
// that fit on the row whole, and one code at a time where a block may not. It adds integers, the
// advances being whole 1/64 pixels: the sums are exact and break rows where Advance's sums put
// the codes.
std::size_t Rows::WrappedRowEnd(std::size_t start) const {
    const std::size_t end = text_.LineEnd(text_.LineOf(start));
    std::int64_t x = 0;
    std::size_t afterBlank = start;  // past the last blank on the row; start while there is none
    for (std::size_t at = start; at < end;) {
        const std::string_view stretch = text_.Stretch(at, end);
        for (std::size_t i = 0; i < stretch.size();) {
            if (stretch.size() - i >= kBlock && TakeBlock(&stretch[i], at + i, x, afterBlank)) {
                i += kBlock;
                continue;
            }
            for (const std::size_t stop = std::min(stretch.size(), i + kBlock); i < stop; ++i) {
                const char code = stretch[i];
                if (code == '\t') {
                    x = (x / fixedTabStop_ + 1) * fixedTabStop_;
                    afterBlank = at + i + 1;
                    continue;
                }
                x += fixedAdvances_[static_cast<unsigned char>(code)];
                if (code == ' ') {
                    afterBlank = at + i + 1;
                } else if (x > fixedWidth_ && at + i > start) {
                    return afterBlank > start ? afterBlank : at + i;
                }
            }
        }
        at += stretch.size();
    }
    return end;
}

// Sixteen codes fit on the row whole when the row has room for the sum of their advances, none
// of them being a tab, whose advance depends on where it stands. Then the row cannot break
// among them, so they need no look one at a time.
bool Rows::TakeBlock(const char* codes, std::size_t offset, std::int64_t& x,
                     std::size_t& afterBlank) const {
    unsigned blanks = 0;
#if defined(__SSE2__)
    // One compare of all sixteen for each blank.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8('\t'))) != 0) return false;
    blanks = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
#else
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (codes[i] == '\t') return false;
        blanks |= unsigned{codes[i] == ' '} << i;
    }
#endif
    // Independent adds, unlike the one-at-a-time chain through x.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < kBlock; ++i)
        sum += fixedAdvances_[static_cast<unsigned char>(codes[i])];
    if (x + sum > fixedWidth_) return false;
    x += sum;
    if (blanks != 0) afterBlank = offset + static_cast<std::size_t>(std::bit_width(blanks));
    return true;
}

std::size_t Rows::FirstSettledEnd(std::size_t line) const {
    return text_.LineStart(line) + kFirstSettled;
}

std::size_t Rows::SettledEnd(std::size_t line) const {
    for (const Marks& marks : marks_) {
        if (marks.line == line) return marks.settled;
    }
    return FirstSettledEnd(line);
}

// A row never reaches past the settled part, nor, past it, past the next fresh start.
std::size_t Rows::RowEnd(std::size_t start) const {
    const std::size_t end = WrappedRowEnd(start);
    const std::size_t line = text_.LineOf(start);
    const std::size_t settled = SettledEnd(line);
    if (end <= settled) return end;
    if (start < settled) return settled;
    return std::min(end, FreshStartAtOrBefore(text_.LineStart(line), start) + kFreshStart);
}

bool Rows::Unsettled() const {
    return std::any_of(marks_.begin(), marks_.end(), [&](const Marks& marks) {
        return marks.settled < text_.LineEnd(marks.line);
    });
}

bool Rows::SettledAt(std::size_t offset) const {
    const std::size_t line = text_.LineOf(offset);
    return offset < SettledEnd(line) || SettledEnd(line) >= text_.LineEnd(line);
}

bool Rows::Settle(std::size_t codes) {
    for (Marks& marks : marks_) {
        const std::size_t end = text_.LineEnd(marks.line);
        if (marks.settled >= end || codes == 0) continue;
        const std::size_t step = std::min(codes, end - marks.settled);
        marks.settled += step;
        marks.complete = false;
        codes -= step;
        const std::size_t line = marks.line;
        const std::size_t settled = marks.settled;
        std::erase_if(freshMarks_, [&](const Marks& fresh) {
            return fresh.line == line && fresh.starts.front() < settled;
        });
        // The marks reach the new settled end, so that no row before it has far to wrap from.
        ExtendMarks(marks, marks.settled - 1, marks.settled);
    }
    return Unsettled();
}

Rows::Marks& Rows::MarksOf(std::size_t line) {
    auto found = std::find_if(marks_.begin(), marks_.end(),
                              [&](const Marks& marks) { return marks.line == line; });
    if (found == marks_.end()) {
        if (marks_.size() == kLinesMarked) {
            // The line forgotten is settled afresh when next asked for, and its fresh starts
            // with it.
            const std::size_t forgotten = marks_.back().line;
            std::erase_if(freshMarks_, [&](const Marks& fresh) { return fresh.line == forgotten; });
            marks_.pop_back();
        }
        marks_.insert(marks_.begin(),
                      Marks{line, {text_.LineStart(line)}, false, FirstSettledEnd(line)});
    } else {
        std::rotate(marks_.begin(), found, found + 1);
    }
    return marks_.front();
}

void Rows::ExtendMarks(Marks& marks, std::size_t offset, std::size_t end) const {
    while (!marks.complete && marks.starts.back() <= offset) {
        std::size_t start = marks.starts.back();
        for (std::size_t row = 0; row < kRowsPerMark && start < end; ++row)
            start = RowEnd(start);
        if (start < end) {
            marks.starts.push_back(start);
        } else {
            marks.complete = true;
        }
    }
}

std::size_t Rows::MarkBefore(std::size_t line, std::size_t offset) {
    Marks& marks = MarksOf(line);
    const std::size_t end = text_.LineEnd(line);
    if (offset >= marks.settled && marks.settled < end) {
        return FreshMarkBefore(line, offset, marks.settled);
    }
    ExtendMarks(marks, offset, std::min(end, marks.settled));
    return *std::prev(std::upper_bound(marks.starts.begin(), marks.starts.end(), offset));
}

// Past the settled part, rows start afresh at the settled end and at every kFreshStart codes of
// the line after it.
std::size_t Rows::FreshMarkBefore(std::size_t line, std::size_t offset, std::size_t settled) {
    const std::size_t lineStart = text_.LineStart(line);
    // The end of a line that ends where a fresh start would be shows on the row before it.
    const std::size_t within = std::min(offset, text_.LineEnd(line) - 1);
    const std::size_t fresh = std::max(settled, FreshStartAtOrBefore(lineStart, within));
    const std::size_t end =
        std::min(text_.LineEnd(line), FreshStartAtOrBefore(lineStart, fresh) + kFreshStart);
    auto found = std::find_if(freshMarks_.begin(), freshMarks_.end(), [&](const Marks& marks) {
        return marks.line == line && marks.starts.front() == fresh;
    });
    if (found == freshMarks_.end()) {
        if (freshMarks_.size() == kFreshStartsMarked) freshMarks_.pop_back();
        freshMarks_.insert(freshMarks_.begin(), Marks{line, {fresh}, false, settled});
    } else {
        std::rotate(freshMarks_.begin(), found, found + 1);
    }
    Marks& marks = freshMarks_.front();
    ExtendMarks(marks, offset, end);
    return *std::prev(std::upper_bound(marks.starts.begin(), marks.starts.end(), offset));
}

std::size_t Rows::RowStart(std::size_t offset) {
    const std::size_t line = text_.LineOf(offset);
    const std::size_t end = text_.LineEnd(line);
    std::size_t start = text_.LineStart(line);
    if (end - start >= kLongLine) start = MarkBefore(line, offset);
    for (;;) {
        const std::size_t next = RowEnd(start);
        if (offset < next || next == end) return start;
        start = next;
    }
}

std::optional<std::size_t> Rows::NextRow(std::size_t start) const {
    const std::size_t line = text_.LineOf(start);
    const std::size_t end = RowEnd(start);
    if (end < text_.LineEnd(line)) return end;
    if (line < text_.LineBreakCount()) return text_.LineStart(line + 1);
    return std::nullopt;
}

std::optional<std::size_t> Rows::PreviousRow(std::size_t start) {
    const std::size_t line = text_.LineOf(start);
    if (start > text_.LineStart(line)) return RowStart(start - 1);
    if (line == 0) return std::nullopt;
    return RowStart(text_.LineEnd(line - 1));
}

std::size_t Rows::RowsAway(std::size_t start, std::ptrdiff_t rows) {
    for (; rows > 0; --rows) {
        const auto next = NextRow(start);
        if (!next) break;
        start = *next;
    }
    for (; rows < 0; ++rows) {
        const auto previous = PreviousRow(start);
        if (!previous) break;
        start = *previous;
    }
    return start;
}

double Rows::XIn(std::size_t rowStart, std::size_t offset) const {
    double x = 0;
    for (std::size_t at = rowStart; at < offset; ++at)
        x = Advance(text_.At(at), x);
    return x;
}

std::size_t Rows::LastCaretPositionOfRow(std::size_t rowStart) const {
    const std::size_t end = RowEnd(rowStart);
    if (end == text_.LineEnd(text_.LineOf(rowStart))) return end;
    const char last = text_.At(end - 1);
    return last == ' ' || last == '\t' ? end - 1 : end;
}

std::size_t Rows::OffsetInRow(std::size_t rowStart, double x) const {
    const std::size_t end = RowEnd(rowStart);
    const std::size_t last =
        end == text_.LineEnd(text_.LineOf(rowStart)) ? end : std::max(rowStart, end - 1);
    double left = 0;
    for (std::size_t at = rowStart; at < last; ++at) {
        const double right = Advance(text_.At(at), left);
        if (x < (left + right) / 2) return at;
        left = right;
    }
    return last;
}

// A row start depends on the codes up to the one that did not fit on the row before it, which
// lies inside the row it starts. So the marks before the last mark at or before a change, being
// at least a row earlier, stand; the rest go, but for the first, where the rows begin.
void Rows::ForgetMarksFrom(Marks& marks, std::size_t offset) noexcept {
    auto stale = std::upper_bound(marks.starts.begin(), marks.starts.end(), offset);
    if (stale - marks.starts.begin() > 1) --stale;
    marks.starts.erase(std::max(stale, marks.starts.begin() + 1), marks.starts.end());
    marks.complete = false;
}

// The marks of the changed line are forgotten from the change on; those of later lines move
// with them. Nothing here allocates, so that a change cannot fail after the text changed.
void Rows::Edited(const TextDocument::Change& change) noexcept {
    const std::size_t line = text_.LineOf(change.from);
    const std::size_t settledBefore = SettledEnd(line);
    std::erase_if(marks_, [&](Marks& marks) {
        if (marks.line < line) return false;
        if (marks.line == line) {
            ForgetMarksFrom(marks, change.from);
            // The settled part moves with the codes after the change, but reaches no further
            // past it than rows are quick to find from the marks kept before it.
            if (change.from <= marks.settled) {
                const std::size_t moved = marks.settled >= change.from + change.removed
                                              ? marks.settled - change.removed + change.inserted
                                              : change.from + change.inserted;
                marks.settled =
                    std::max(FirstSettledEnd(line), std::min(moved, change.from + kFreshStart));
            }
            return false;
        }
        if (marks.starts.front() <= change.from + change.removed) return true;
        marks.line =
            static_cast<std::size_t>(static_cast<std::ptrdiff_t>(marks.line) + change.addedLines);
        for (std::size_t& start : marks.starts)
            start = start - change.removed + change.inserted;
        marks.settled = marks.settled - change.removed + change.inserted;
        return false;
    });
    // The fresh starts of later lines go, and so do those of this line once its settled part
    // changed; the one the change is in keeps its marks before the change.
    const bool settledMoved = SettledEnd(line) != settledBefore;
    std::erase_if(freshMarks_, [&](Marks& marks) {
        if (marks.line != line) return marks.line > line;
        if (settledMoved || marks.starts.front() > change.from) return true;
        ForgetMarksFrom(marks, change.from);
        return false;
    });
}
