// The rows against rows wrapped afresh: one code at a time from the start of every line, or by a
// Rows that has kept no row starts yet.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "DocumentModels.h"
#include "Rows.h"
#include "TextDocument.h"

namespace {

using converter::Text;

// The row starts of one line, wrapped one code at a time as the rule says: a row breaks where a
// code that is not a blank first reaches past the width, after the row's last blank if it has
// one, and never before its first code.
std::vector<std::size_t> LiteralRowStarts(const Text& line, const Rows::Metrics& metrics) {
    std::vector<std::size_t> starts{0};
    double x = 0;
    std::optional<std::size_t> afterBlank;
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char code = line[at];
        if (code == '\t') {
            x = (std::floor(x / metrics.tabStop) + 1) * metrics.tabStop;
        } else {
            x += metrics.advances[static_cast<unsigned char>(code)];
        }
        if (code == ' ' || code == '\t') {
            afterBlank = at + 1;
        } else if (x > metrics.width && at > starts.back()) {
            starts.push_back(afterBlank.value_or(at));
            at = starts.back() - 1;
            x = 0;
            afterBlank.reset();
        }
    }
    return starts;
}

std::vector<std::size_t> AllRowStarts(const Rows& rows) {
    std::vector<std::size_t> starts;
    for (std::optional<std::size_t> row = 0; row; row = rows.NextRow(*row))
        starts.push_back(*row);
    return starts;
}

TEST(Rows, BreakAfterBlanksAndInsideWordsWiderThanARow) {
    TextDocument document(WordCodes());
    document.Replace(0, 0, "ab cd efghij\rk");
    Rows rows(document);
    rows.SetMetrics(NarrowRows());
    // "ab " | "cd " | "efg" | "hij" ; "k"
    EXPECT_EQ(AllRowStarts(rows), (std::vector<std::size_t>{0, 3, 6, 9, 13}));
    EXPECT_EQ(rows.RowStart(5), 3u);
    EXPECT_EQ(rows.RowStart(6), 6u);   // where a line wraps: the next row
    EXPECT_EQ(rows.RowStart(12), 9u);  // the end of a line: its last row
    EXPECT_EQ(rows.PreviousRow(13), std::optional<std::size_t>(9));
    EXPECT_EQ(rows.PreviousRow(0), std::nullopt);
}

// Rows of random codes, advances and widths, in a text cut into pieces anywhere, start where a
// literal wrap one code at a time starts them: whether the row pass takes sixteen codes at a
// time or one, and across the pieces' ends.
TEST(Rows, StartWhereALiteralWrapStartsThem) {
    std::mt19937 random(3);
    // Codes of a few widths, one wider than many a row, tabs and line breaks, between blanks
    // dense or sparse; advances and widths that a row often fills exactly.
    const char others[] = {'a', 'b', 'c', 'W', '\x1b', 'a', 'b', 'c', '\t', '\r'};
    for (int trial = 0; trial < 3000; ++trial) {
        const double unit = trial % 2 == 0 ? 1 : 1.0 / 64;
        Rows::Metrics metrics;
        for (double& advance : metrics.advances)
            advance = static_cast<double>(random() % 12) * unit;
        metrics.advances[0x1b] = 40;
        metrics.tabStop = static_cast<double>(random() % 50 + 1) * unit;
        metrics.width = static_cast<double>(random() % (std::size_t{400} * 128) + 1) / 128;
        const unsigned blankOneIn = std::array{3U, 20U, 100U}[trial % 3];
        Text text(random() % 1500, ' ');
        for (char& code : text) {
            if (random() % blankOneIn != 0) code = others[random() % (trial % 4 == 0 ? 10 : 9)];
        }

        // Each stretch inserted before the ones after it, so that each is a piece of its own.
        TextDocument document(WordCodes());
        std::vector<std::size_t> cuts{0, text.size()};
        for (auto cut = random() % 4; cut > 0; --cut)
            cuts.push_back(random() % (text.size() + 1));
        std::sort(cuts.begin(), cuts.end());
        for (std::size_t i = cuts.size() - 1; i > 0; --i)
            document.Replace(0, 0, text.substr(cuts[i - 1], cuts[i] - cuts[i - 1]));
        ASSERT_EQ(document.Copy(0, document.Size()), text);
        Rows rows(document);
        rows.SetMetrics(metrics);

        std::vector<std::size_t> expected;
        std::size_t lineStart = 0;
        for (const std::size_t lineEnd : LineStartsOf(text + '\r')) {
            if (lineEnd == 0) continue;
            for (const std::size_t start :
                 LiteralRowStarts(text.substr(lineStart, lineEnd - 1 - lineStart), metrics))
                expected.push_back(lineStart + start);
            lineStart = lineEnd;
        }
        ASSERT_EQ(AllRowStarts(rows), expected) << "trial " << trial;
    }
}

// Row starts kept along long lines survive changes only where they still hold: after edits at
// row starts and elsewhere, in a line or before it, and undoes of them, every row start is what
// wrapping afresh gives.
TEST(Rows, KeepRowStartsOnlyWhereChangesLeaveThem) {
    std::mt19937 random(5);
    TextDocument document(WordCodes());
    Text line;
    for (int i = 0; i < 12000; ++i)
        line += "ab cde "[random() % 7];
    document.Replace(0, 0, line + "\r" + line + "\r" + line);
    Rows rows(document);
    rows.SetMetrics(NarrowRows());
    RowsObserver observer(rows);
    document.SetObserver(&observer);
    const char alphabet[] = {' ', 'a', 'x', '\r'};
    for (int edit = 0; edit < 3000; ++edit) {
        Rows fresh(document);
        fresh.SetMetrics(NarrowRows());
        std::size_t from = random() % (document.Size() + 1);
        std::size_t to = std::min(document.Size(), from + random() % 3);
        Text codes(random() % 3, ' ');
        for (char& code : codes)
            code = alphabet[random() % (edit % 10 == 5 ? 4 : 3)];
        // A blank where a row starts lets the word before it hang: that row starts later.
        if (edit % 2 == 0) {
            from = to = fresh.RowStart(from);
            codes = " ";
        }
        // Keeps row starts all along every line.
        for (std::size_t i = 0; i <= document.LineBreakCount(); ++i)
            rows.RowStart(document.LineEnd(i));
        if (edit % 7 == 3) {
            document.Undo();
        } else {
            document.Replace(from, to, codes);
        }

        Rows afresh(document);
        afresh.SetMetrics(NarrowRows());
        std::vector<std::size_t> offsets{std::min(from, document.Size())};
        for (int i = 0; i < 4; ++i)
            offsets.push_back(random() % (document.Size() + 1));
        for (const std::size_t at : offsets)
            ASSERT_EQ(rows.RowStart(at), afresh.RowStart(at)) << "edit " << edit << " at " << at;
    }
}

}  // namespace
