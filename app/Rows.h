// Where a text area's lines break into rows: at the area's width, after a space or a tab, and
// inside a word only where the word is wider than a row. Blanks at the end of a row hang past
// its edge rather than start a row of their own.
//
// Rows are worked out from a table of advances, one per code, when they are asked for, never for
// the whole text at once. Finding the row that shows an offset costs the codes from the nearest
// row start known before it; every 8th row start of a long line is kept on the way, for a few
// long lines at a time. An edit forgets only the row starts it may have moved.
//
// Where a row of a long line starts depends on every row before it, so the rows far into a line
// of hundreds of megabytes could only be found by wrapping all that comes first. Rather than
// make a jump there wait for that, a long line is settled from its start a few megabytes at a
// time (Settle, away from keys and paints); past the settled part its rows start afresh at every
// megabyte of the line, so that any row anywhere is found at once. As the settled part grows,
// the rows it takes in become the exact ones.

#ifndef CONVERTER_ROWS_H
#define CONVERTER_ROWS_H

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "TextDocument.h"

class Rows {
public:
    // The advance of each code, the distance between tab stops and the width a row may take.
    struct Metrics {
        std::array<double, 256> advances{};
        double tabStop = 1;
        double width = 1;
    };

    explicit Rows(const TextDocument& text) : text_(text) {}

    const Metrics& Measures() const { return metrics_; }
    void SetMetrics(const Metrics& metrics);

    // Where a row that reaches `x` is after `code`.
    double Advance(char code, double x) const {
        if (code == '\t') return (std::floor(x / metrics_.tabStop) + 1) * metrics_.tabStop;
        return x + metrics_.advances[static_cast<unsigned char>(code)];
    }

    // The start of the row that shows `offset`. An offset where a line wraps shows at the start
    // of the next row; the end of a line shows on its last row.
    std::size_t RowStart(std::size_t offset);
    // The end of the row that starts at `start`: the next row's start, or its line's end.
    std::size_t RowEnd(std::size_t start) const;
    std::optional<std::size_t> NextRow(std::size_t start) const;
    std::optional<std::size_t> PreviousRow(std::size_t start);
    // The row start `rows` rows below `start` (above, for fewer than none), as far as there are.
    std::size_t RowsAway(std::size_t start, std::ptrdiff_t rows);

    // How far into the row that starts at `rowStart` the offset `offset` stands.
    double XIn(std::size_t rowStart, std::size_t offset) const;
    // The offset in the row nearest to `x`: before a code whose middle is right of `x`.
    std::size_t OffsetInRow(std::size_t rowStart, double x) const;
    // Where End takes the caret on the row: its end, but before the blank that ends a row
    // which wraps there.
    std::size_t LastCaretPositionOfRow(std::size_t rowStart) const;

    // To be told after every change of the text; forgets the row starts it may have moved.
    void Edited(const TextDocument::Change& change) noexcept;

    // Settles about `codes` more codes of the long lines asked for; gives whether any part of
    // them is left unsettled. Rows past where a line was settled may start elsewhere after it.
    bool Settle(std::size_t codes);
    bool Unsettled() const;
    // Whether the row that shows `offset` already wraps as it will once settled.
    bool SettledAt(std::size_t offset) const;

private:
    // The row starts kept for one long line: every kRowsPerMark-th row's, from the line's start.
    struct Marks {
        std::size_t line;
        std::vector<std::size_t> starts;
        bool complete;  // the marks reach the last row of the settled part
        // Rows wrap from the line's start up to here, and start afresh at each megabyte after.
        std::size_t settled;
    };

    // The end of the row that starts at `start`, wrapped as if the line were settled.
    std::size_t WrappedRowEnd(std::size_t start) const;
    // Where the rows of `line` stop wrapping from its start.
    std::size_t SettledEnd(std::size_t line) const;
    std::size_t FirstSettledEnd(std::size_t line) const;

    // The latest kept row start at or before `offset` in `line`, keeping more marks on the way.
    std::size_t MarkBefore(std::size_t line, std::size_t offset);
    Marks& MarksOf(std::size_t line);
    // The same past the settled part, where the rows of each megabyte keep marks of their own.
    std::size_t FreshMarkBefore(std::size_t line, std::size_t offset, std::size_t settled);
    // Drops the marks that a change at `offset` may have moved.
    static void ForgetMarksFrom(Marks& marks, std::size_t offset) noexcept;
    // Walks `marks` on, a mark every kRowsPerMark rows, until they pass `offset` or reach `end`.
    void ExtendMarks(Marks& marks, std::size_t offset, std::size_t end) const;
    // Adds the sixteen `codes` from `offset` on to a row that reaches `x`, if they fit on it.
    bool TakeBlock(const char* codes, std::size_t offset, std::int64_t& x,
                   std::size_t& afterBlank) const;

    const TextDocument& text_;
    Metrics metrics_;
    // The same measures in 1/64 pixel, the unit glyph advances come in, so that sums of them are
    // exact and the pass over a row's codes adds integers (see RowEnd).
    std::array<std::int64_t, 256> fixedAdvances_{};
    std::int64_t fixedTabStop_ = 1;
    std::int64_t fixedWidth_ = 1;
    std::vector<Marks> marks_;       // the most recently used first
    std::vector<Marks> freshMarks_;  // those of the megabytes past the settled parts, alike
};

#endif  // CONVERTER_ROWS_H
