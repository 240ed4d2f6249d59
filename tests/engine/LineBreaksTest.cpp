// The line breaks of a text that comes in (CR LF, a lone CR, a lone LF), found, counted, folded
// into one CR and turned into the starts of the lines after them: a table of cases, then random
// texts of every length around the kernel's steps of 32 and 64 codes, from every starting offset,
// on both paths, against the literal rule.

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

// What WriteLineStarts writes for `codes`, in starts of either width, from `first` on.
template <typename Start>
std::vector<Start> WrittenStarts(std::string_view codes, Start first) {
    std::vector<Start> starts(codes.size() + 1, Start{7});
    starts.resize(
        static_cast<std::size_t>(WriteLineStarts(codes, first, starts.data()) - starts.data()));
    return starts;
}

// Both widths of starts against the literal rule; the wide ones past 4 GiB.
void ExpectLineStarts(std::string_view codes, const std::string& where) {
    EXPECT_EQ(WrittenStarts<std::uint32_t>(codes, 10),
              reference::LineStarts<std::uint32_t>(codes, 10))
        << where;
    constexpr std::uint64_t kPastFourGiB = std::uint64_t{5} << 30;
    EXPECT_EQ(WrittenStarts<std::uint64_t>(codes, kPastFourGiB),
              reference::LineStarts<std::uint64_t>(codes, kPastFourGiB))
        << where;
}

// A text's line breaks counted once, as a press counts its result, then folded and indexed in
// one pass, in place and into another buffer, in starts of both widths: the codes and the starts
// against the literal rule.
template <typename Start>
void ExpectFoldedAndIndexedInOnePass(std::string_view codes, Start first,
                                     const std::string& where) {
    const Text folded = reference::FoldedLineBreaks(codes);
    const std::vector<Start> expected = reference::LineStarts<Start>(folded, first);
    const LineBreakParts parts(codes);
    ASSERT_EQ(parts.Codes(), codes.size()) << where;
    ASSERT_EQ(parts.LineBreaks(), expected.size()) << where;
    ASSERT_EQ(parts.CrLfPairs(), codes.size() - folded.size()) << where;
    for (const bool inPlace : {true, false}) {
        const auto [out, starts] = reference::FoldedAndIndexed(codes, parts, first, inPlace);
        ASSERT_EQ(out, folded) << where << (inPlace ? ", in place" : "");
        ASSERT_EQ(starts, expected) << where << (inPlace ? ", in place" : "");
    }
}

void ExpectFoldedAndIndexedInOnePass(std::string_view codes, const std::string& where) {
    ExpectFoldedAndIndexedInOnePass<std::uint32_t>(codes, 10, where);
    ExpectFoldedAndIndexedInOnePass<std::uint64_t>(codes, std::uint64_t{5} << 30, where);
}

struct Case {
    std::string_view codes;
    std::vector<std::size_t> starts;  // where each line break starts
    std::string_view folded;
};

const Case kCases[] = {
    {"", {}, ""},
    {"abc", {}, "abc"},
    {"\r", {0}, "\r"},
    {"\n", {0}, "\r"},
    {"\r\n", {0}, "\r"},
    {"\n\r", {0, 1}, "\r\r"},
    {"\n\n", {0, 1}, "\r\r"},
    {"\r\r\n\n", {0, 1, 3}, "\r\r\r"},
    {"a\r\nb\nc\r", {1, 4, 6}, "a\rb\rc\r"},
    {"\r\n\r\n", {0, 2}, "\r\r"},
    {std::string_view("\0\r\0\n", 4), {1, 3}, std::string_view("\0\r\0\r", 4)},
    {"\x8D\x0A\x0D", {1, 2}, "\x8D\r\r"},
};

TEST(LineBreaks, AreEachCrLfPairAndEveryOtherCrOrLf) {
    reference::OnEachPath([](const char* path) {
        for (const Case& c : kCases) {
            const std::string shown = ::testing::PrintToString(Text(c.codes));
            std::vector<std::size_t> found;
            for (std::size_t at = FindLineBreak(c.codes); at < c.codes.size();
                 at = FindLineBreak(c.codes, at + LineBreakLength(c.codes, at))) {
                found.push_back(at);
            }
            EXPECT_EQ(found, c.starts) << path << " " << shown;
            EXPECT_EQ(CountLineBreaks(c.codes), c.starts.size()) << path << " " << shown;
            Text folded(c.codes.size(), '?');
            folded.resize(
                static_cast<std::size_t>(FoldLineBreaks(c.codes, folded.data()) - folded.data()));
            EXPECT_EQ(folded, c.folded) << path << " " << shown;
            Text inPlace(c.codes);
            inPlace.resize(
                static_cast<std::size_t>(FoldLineBreaks(inPlace, inPlace.data()) - inPlace.data()));
            EXPECT_EQ(inPlace, c.folded) << path << " in place " << shown;
            ExpectLineStarts(c.codes, std::string(path) + " " + shown);
            ExpectFoldedAndIndexedInOnePass(c.codes, std::string(path) + " " + shown);
        }
    });
}

// Texts of mostly other codes, with a line break now and then or none at all, so that the kernel
// finds one in the middle of a step of 64, in either half of it, in its last block of 32, in
// the codes it leaves to the scalar code, or none; searched from every offset. Counted, folded
// and their starts written on several threads too, with cuts that fall next to CR LF pairs, and
// with parts that hold no LF, which folding in place passes by unless a pair before moves them.
TEST(LineBreaks, AreFoundOnBothPathsAsTheLiteralRuleFindsThem) {
    std::mt19937 random(21);
    std::uniform_int_distribution<int> code(0, 255);
    for (const double density : {0.0, 0.005, 0.05, 0.3}) {
        std::bernoulli_distribution lineBreak(density);
        std::uniform_int_distribution<int> which(0, 2);
        for (std::size_t length = 0; length < 300; length += 1 + length / 40) {
            Text codes;
            while (codes.size() < length) {
                if (lineBreak(random)) {
                    codes += std::array<const char*, 3>{"\r", "\n", "\r\n"}[which(random)];
                } else {
                    char other = static_cast<char>(code(random));
                    codes += other == '\r' || other == '\n' ? 'x' : other;
                }
            }
            const std::vector<std::size_t> starts = reference::LineBreakStarts(codes);
            reference::OnEachPath([&](const char* path) {
                const std::string where =
                    std::string(path) + ", " + std::to_string(codes.size()) + " codes";
                for (std::size_t from = 0; from <= codes.size(); ++from) {
                    const std::size_t first = codes.find_first_of("\r\n", from);
                    ASSERT_EQ(FindLineBreak(codes, from), std::min(first, codes.size()))
                        << where << ", from " << from;
                }
                ASSERT_EQ(CountLineBreaks(codes), starts.size()) << where;
                for (std::size_t from = 0; from <= codes.size(); from += 1 + from / 8) {
                    const std::string_view tail = std::string_view(codes).substr(from);
                    const std::string at = where + ", from " + std::to_string(from);
                    Text inPlace(tail);
                    inPlace.resize(static_cast<std::size_t>(
                        FoldLineBreaks(inPlace, inPlace.data()) - inPlace.data()));
                    ASSERT_EQ(inPlace, reference::FoldedLineBreaks(tail)) << at << ", in place";
                    Text elsewhere(tail.size(), '?');
                    elsewhere.resize(static_cast<std::size_t>(
                        FoldLineBreaks(tail, elsewhere.data()) - elsewhere.data()));
                    ASSERT_EQ(elsewhere, inPlace) << at;
                    ExpectLineStarts(tail, at);
                    ExpectFoldedAndIndexedInOnePass(tail, at);
                }
            });
            reference::OnEachThreadCount([&](unsigned threads) {
                const std::string where = std::to_string(codes.size()) + " codes, " +
                                          std::to_string(threads) + " threads";
                ASSERT_EQ(CountLineBreaks(codes), starts.size()) << where;
                ExpectLineStarts(codes, where);
                Text inPlace(codes);
                inPlace.resize(static_cast<std::size_t>(FoldLineBreaks(inPlace, inPlace.data()) -
                                                        inPlace.data()));
                ASSERT_EQ(inPlace, reference::FoldedLineBreaks(codes)) << where << ", in place";
                Text elsewhere(codes.size(), '?');
                elsewhere.resize(static_cast<std::size_t>(FoldLineBreaks(codes, elsewhere.data()) -
                                                          elsewhere.data()));
                ASSERT_EQ(elsewhere, inPlace) << where;
                ExpectFoldedAndIndexedInOnePass(codes, where);
            });
        }
    }
}

// Folding and indexing in one pass goes over a part in stretches of 16 KiB: texts several
// stretches long, with a CR LF pair across each place a stretch might end, or a lone CR or LF
// there, on both paths and on several threads.
TEST(LineBreaks, AreFoldedAndIndexedInOnePassAcrossStretches) {
    constexpr std::size_t kStretch = std::size_t{16} << 10;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> code('a', 'z');
    for (const std::string_view atEdge : {"\r\n", "\r", "\n", "\n\r"}) {
        Text codes(5 * kStretch, ' ');
        for (char& each : codes)
            each = static_cast<char>(code(random));
        for (std::size_t edge = kStretch; edge < codes.size(); edge += kStretch) {
            for (const std::size_t before : {std::size_t{1}, std::size_t{300}})
                codes.replace(edge - before, atEdge.size(), atEdge);
        }
        const std::string shown = ::testing::PrintToString(Text(atEdge));
        reference::OnEachPath([&](const char* path) {
            ExpectFoldedAndIndexedInOnePass(codes, std::string(path) + " " + shown);
        });
        reference::OnEachThreadCount([&](unsigned threads) {
            ExpectFoldedAndIndexedInOnePass(codes, std::to_string(threads) + " threads " + shown);
        });
    }
}

// A text far longer than a step with its one line break near the end, as a big pasted or
// converted text holds it, and the same without it.
TEST(LineBreaks, AreFoundAtTheEndOfALongText) {
    Text codes(std::size_t{1} << 20, 'a');
    reference::OnEachPath([&](const char* path) {
        EXPECT_EQ(FindLineBreak(codes), codes.size()) << path;
        for (const std::size_t at : {codes.size() - 1, codes.size() - 33, codes.size() - 70}) {
            Text broken = codes;
            broken[at] = '\n';
            EXPECT_EQ(FindLineBreak(broken), at) << path;
            EXPECT_EQ(CountLineBreaks(broken), 1u) << path;
        }
    });
}

}  // namespace
}  // namespace converter
