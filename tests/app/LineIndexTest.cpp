// The line index against a plain list of line starts that every edit updates in full.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <random>
#include <vector>

#include "LineIndex.h"

namespace {

// Puts lines that start at `starts` in from line `line` on, with one InsertStarts.
void InsertLines(LineIndex& index, std::size_t line, const std::vector<std::size_t>& starts) {
    index.InsertStarts(line, [&](converter::PackedStarts to) {
        for (const std::size_t start : starts)
            to.Put(start);
        return to;
    });
}

void ExpectHolds(const LineIndex& index, const std::vector<std::size_t>& starts) {
    ASSERT_EQ(index.Count(), starts.size());
    for (std::size_t line = 0; line < starts.size(); ++line) {
        ASSERT_EQ(index.Start(line), starts[line]) << "line " << line;
        ASSERT_EQ(index.LineOf(starts[line]), line);
        if (line > 0) {
            ASSERT_EQ(index.LineOf(starts[line] - 1), line - 1);
        }
    }
    ASSERT_EQ(index.LineOf(starts.back() + 1000), starts.size() - 1);
}

// Edits mostly near the one before, as typing makes them, and now and then far away, before or
// after the gap, so that it moves every way: over lines that owe a shift, and over lines that owe
// none. The shifts grow and shrink the lines, most of them within a block of 256 codes and some
// past many, so that a shift carries starts into the next block or leaves blocks empty; the
// inserts break them, after a shift of the rest as a paste of line breaks does, or alone; the
// removals join a few of them or all. Each edit is reserved for as the text area reserves: room
// for its lines, and its largest start.
TEST(LineIndex, HoldsTheStartsThatAPlainListGetsFromTheSameEdits) {
    constexpr std::size_t kLongestShift = 2000;
    std::mt19937 random(7);
    LineIndex index;
    std::vector<std::size_t> starts{0};
    std::size_t line = 0;
    const auto shift = [&](std::size_t after, std::size_t by) {
        index.Shift(after, by);
        for (std::size_t i = after + 1; i < starts.size(); ++i)
            starts[i] += by;
    };
    for (int edit = 0; edit < 20000; ++edit) {
        if (random() % 8 == 0) {
            line = random() % starts.size();
        } else {
            line =
                std::min(starts.size() - 1, (line + random() % 5) - std::min<std::size_t>(line, 2));
        }
        const std::size_t room = line + 1 < starts.size() ? starts[line + 1] - starts[line] - 1 : 0;
        index.Reserve(0, starts.back() + kLongestShift);
        switch (random() % 6) {
            case 0:
                shift(line, random() % 8 == 0 ? random() % kLongestShift : random() % 40);
                break;
            case 1:  // shorter, though never so that two lines start together
                shift(line, std::size_t{0} - random() % (room + 1));
                break;
            case 2:
            case 3: {
                const std::size_t breaks = random() % 4 + 1;
                shift(line, 3 * breaks);
                index.Reserve(breaks + random() % 3 * 100, starts.back());
                std::vector<std::size_t> broken;
                for (std::size_t i = 0; i < breaks; ++i)
                    broken.push_back(starts[line] + 1 + 3 * i + random() % 3);
                InsertLines(index, line + 1, broken);
                starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(line + 1),
                              broken.begin(), broken.end());
                break;
            }
            case 4: {  // a line start between two others, with no shift first
                if (room == 0) break;
                const std::size_t start = starts[line] + 1 + random() % room;
                index.Reserve(1, starts.back());
                InsertLines(index, line + 1, {start});
                starts.insert(starts.begin() + static_cast<std::ptrdiff_t>(line + 1), start);
                break;
            }
            case 5: {
                if (starts.size() == 1) break;
                const std::size_t first = 1 + random() % (starts.size() - 1);
                const std::size_t count = edit % 1000 == 999
                                              ? starts.size() - first
                                              : std::min(random() % 5, starts.size() - first);
                index.Remove(first, count);
                starts.erase(starts.begin() + static_cast<std::ptrdiff_t>(first),
                             starts.begin() + static_cast<std::ptrdiff_t>(first + count));
                break;
            }
        }
        if (edit % 5000 == 4999) {
            std::vector<std::size_t> fresh{0};
            for (std::size_t i = random() % 300; i > 0; --i)
                fresh.push_back(fresh.back() + 1 + random() % 20);
            index = LineIndex();
            index.Reserve(fresh.size(), fresh.back());
            InsertLines(index, 1, std::vector<std::size_t>(fresh.begin() + 1, fresh.end()));
            starts = fresh;
        }
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(index, starts)) << "after edit " << edit;
    }
}

// Starts past 4 GiB, and lines of many blocks, are kept as any other, on both sides of the gap.
TEST(LineIndex, KeepsStartsPast4GiB) {
    constexpr std::size_t k4GiB = std::size_t{1} << 32;
    LineIndex index;
    index.Reserve(3, k4GiB + 1000);
    InsertLines(index, 1, {100, k4GiB - 10});
    index.Shift(0, 7);  // owed by lines 1 and 2
    index.Shift(1, 20);
    InsertLines(index, 3, {k4GiB + 500});
    ExpectHolds(index, {0, 107, k4GiB - 10 + 7 + 20, k4GiB + 500});
    index.Remove(1, 1);  // the gap goes back over a start past 4 GiB
    ExpectHolds(index, {0, k4GiB + 17, k4GiB + 500});
}

}  // namespace
