#include "Rows.h"

#include <algorithm>
#include <cmath>

namespace {

// Lines shorter than this wrap from their start whenever asked, at no noticeable cost.
constexpr std::size_t kLongLine = 4096;
constexpr std::size_t kRowsPerMark = 32;
constexpr std::size_t kLinesMarked = 4;

bool IsBlank(char code) { return code == ' ' || code == '\t'; }

}  // namespace

void Rows::SetMetrics(const Metrics& metrics) {
    metrics_ = metrics;
    marks_.clear();
}

double Rows::Advance(char code, double x) const {
    if (code == '\t') return (std::floor(x / metrics_.tabStop) + 1) * metrics_.tabStop;
    return x + metrics_.advances[static_cast<unsigned char>(code)];
}

std::size_t Rows::RowEnd(std::size_t start) const {
    const std::size_t end = text_.LineEnd(text_.LineOf(start));
    double x = 0;
    std::optional<std::size_t> afterBlank;
    for (std::size_t at = start; at < end; ++at) {
        const char code = text_.At(at);
        x = Advance(code, x);
        if (IsBlank(code)) {
            afterBlank = at + 1;
        } else if (x > metrics_.width && at > start) {
            return afterBlank.value_or(at);
        }
    }
    return end;
}

Rows::Marks& Rows::MarksOf(std::size_t line) {
    auto found = std::find_if(marks_.begin(), marks_.end(),
                              [&](const Marks& marks) { return marks.line == line; });
    if (found == marks_.end()) {
        if (marks_.size() == kLinesMarked) marks_.pop_back();
        marks_.insert(marks_.begin(), Marks{line, {text_.LineStart(line)}, false});
    } else {
        std::rotate(marks_.begin(), found, found + 1);
    }
    return marks_.front();
}

std::size_t Rows::MarkBefore(std::size_t line, std::size_t offset) {
    Marks& marks = MarksOf(line);
    const std::size_t end = text_.LineEnd(line);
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
    if (line + 1 < text_.LineCount()) return text_.LineStart(line + 1);
    return std::nullopt;
}

std::optional<std::size_t> Rows::PreviousRow(std::size_t start) {
    const std::size_t line = text_.LineOf(start);
    if (start > text_.LineStart(line)) return RowStart(start - 1);
    if (line == 0) return std::nullopt;
    return RowStart(text_.LineEnd(line - 1));
}

// A row start depends on the codes up to the one that did not fit on the row before it, which
// lies inside the row it starts. So the marks before the last mark at or before the edit, being
// at least a row earlier, stand; the rest of that line's marks go.
void Rows::Edited(std::size_t from, std::size_t removed, std::size_t inserted,
                  std::ptrdiff_t addedLines) {
    const std::size_t line = text_.LineOf(from);
    std::vector<Marks> kept;
    for (Marks& marks : marks_) {
        if (marks.line < line) {
            kept.push_back(std::move(marks));
        } else if (marks.line == line) {
            auto stale = std::upper_bound(marks.starts.begin(), marks.starts.end(), from);
            if (stale - marks.starts.begin() > 1) --stale;
            marks.starts.erase(std::max(stale, marks.starts.begin() + 1), marks.starts.end());
            marks.complete = false;
            kept.push_back(std::move(marks));
        } else if (marks.starts.front() > from + removed) {
            marks.line =
                static_cast<std::size_t>(static_cast<std::ptrdiff_t>(marks.line) + addedLines);
            for (std::size_t& start : marks.starts)
                start = start - removed + inserted;
            kept.push_back(std::move(marks));
        }
    }
    marks_ = std::move(kept);
}
