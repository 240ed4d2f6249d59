// The line breaks of a text that comes in (CR LF, a lone CR, a lone LF), found, counted, folded
// into one CR and turned into the starts of the lines after them, packed a byte a line: a table
// of cases, then random texts of every length around the kernel's steps of 32 and 64 codes, from
// every starting offset, and texts of short and long lines, on both paths and in parts, against
// the literal rule.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <utility>
#include <vector>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

// WriteLineStarts over `codes`, from each cursor that may come in, against the literal packing
// of the literal starts.
void ExpectLineStarts(std::string_view codes, const std::string& where) {
    for (const reference::Incoming& incoming : reference::kIncoming) {
        const std::vector<std::size_t> starts = reference::LineStarts(codes, incoming.first);
        const reference::From from = reference::FromFor(incoming, starts);
        ASSERT_EQ(reference::PackedBy(codes.size(), starts.size(), from,
                                      [&](PackedStarts cursor) {
                                          return WriteLineStarts(codes, from.first, cursor);
                                      }),
                  reference::PackedLiterally(starts, from))
            << where << ", " << incoming.name;
    }
}

// A text's line breaks counted once, as a press counts its result, then folded and indexed in
// one pass, in place and into another buffer, from each cursor that may come in: the codes and
// the packed starts against the literal rule.
void ExpectFoldedAndIndexedInOnePass(std::string_view codes, const std::string& where) {
    const Text folded = reference::FoldedLineBreaks(codes);
    const LineBreakParts parts(codes);
    ASSERT_EQ(parts.Codes(), codes.size()) << where;
    ASSERT_EQ(parts.CrLfPairs(), codes.size() - folded.size()) << where;
    for (const reference::Incoming& incoming : reference::kIncoming) {
        const std::vector<std::size_t> starts = reference::LineStarts(folded, incoming.first);
        ASSERT_EQ(parts.LineBreaks(), starts.size()) << where;
        const reference::From from = reference::FromFor(incoming, starts);
        for (const bool inPlace : {true, false}) {
            const std::string at =
                where + ", " + incoming.name + (inPlace ? ", in place" : ", elsewhere");
            const auto [out, packed] = reference::FoldedAndIndexed(codes, parts, from, inPlace);
            ASSERT_EQ(out, folded) << at;
            ASSERT_EQ(packed, reference::PackedLiterally(starts, from)) << at;
        }
    }
}

// `folded` cut at `count` - 1 random places into the parts of one buffer, with an LF between
// them that no part holds, as a press leaves its result; WriteLineStarts over those parts, from
// each cursor that may come in, against the literal packing of the literal starts.
void ExpectPartsIndexed(const Text& folded, unsigned count, std::mt19937& random,
                        const std::string& where) {
    std::uniform_int_distribution<std::size_t> place(0, folded.size());
    std::vector<std::size_t> cuts{0, folded.size()};
    for (unsigned cut = 1; cut < count; ++cut)
        cuts.push_back(place(random));
    std::sort(cuts.begin(), cuts.end());
    Text buffer;
    std::vector<FoldedParts::Part> parts;
    for (std::size_t cut = 0; cut + 1 < cuts.size(); ++cut) {
        const std::string_view held =
            std::string_view(folded).substr(cuts[cut], cuts[cut + 1] - cuts[cut]);
        parts.push_back({buffer.size(), held.size(),
                         static_cast<std::size_t>(std::count(held.begin(), held.end(), '\r'))});
        buffer += held;
        buffer += '\n';
    }
    const FoldedParts inBuffer(parts.data(), static_cast<unsigned>(parts.size()));
    for (const reference::Incoming& incoming : reference::kIncoming) {
        const std::vector<std::size_t> starts = reference::LineStarts(folded, incoming.first);
        const reference::From from = reference::FromFor(incoming, starts);
        ASSERT_EQ(reference::PackedBy(folded.size(), starts.size(), from,
                                      [&](PackedStarts cursor) {
                                          return WriteLineStarts(buffer.data(), inBuffer,
                                                                 from.first, cursor);
                                      }),
                  reference::PackedLiterally(starts, from))
            << where << ", " << count << " parts, " << incoming.name;
    }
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

// The lengths of a text's lines, each drawn from one of `lengths` in turn, chosen at random:
// lines shorter than a block of 256 codes share its mark; longer ones skip one or several blocks
// between marks; and among a mix of both, some are longer than a part, which then holds no line
// break at all.
struct Layout {
    const char* name;
    std::vector<std::pair<std::size_t, std::size_t>> lengths;  // the shortest and the longest
};

const Layout kLayouts[] = {
    {"short lines", {{0, 255}}},
    {"long lines", {{256, 1300}}},
    {"mixed lines", {{0, 80}, {0, 80}, {250, 260}, {700, 3000}, {5000, 9000}}},
};

// A text of some 48 KiB in lines of `layout`, each ended by a line break of any kind.
Text TextOf(const Layout& layout, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> which(0, layout.lengths.size() - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    Text codes;
    while (codes.size() < std::size_t{48} << 10) {
        const auto [shortest, longest] = layout.lengths[which(random)];
        codes.append(std::uniform_int_distribution<std::size_t>(shortest, longest)(random), 'x');
        codes += std::array<const char*, 3>{"\r", "\n", "\r\n"}[kind(random)];
    }
    return codes;
}

// Every writer of starts, on one thread and in as many parts as there may be, each part's marks
// put from no block on: put together, they must drop each part's first mark where it repeats the
// block the part before ends in, and keep it where it does not, and the parts' marks must fit in
// the room that MostBlockMarks gives.
TEST(LineBreaks, PackTheirStartsOnOneThreadAndInPartsAsTheLiteralPacking) {
    std::mt19937 random(8);
    for (const Layout& layout : kLayouts) {
        const Text codes = TextOf(layout, random);
        const Text folded = reference::FoldedLineBreaks(codes);
        reference::OnEachPath([&](const char* path) {
            for (const unsigned parts : {1u, 3u, 7u, kMostParts}) {
                internal::UseThreads(parts);
                const std::string where = std::string(path) + ", " + layout.name + ", " +
                                          std::to_string(parts) + " threads";
                ExpectLineStarts(codes, where);
                ExpectFoldedAndIndexedInOnePass(codes, where);
                ExpectPartsIndexed(folded, parts, random, where);
            }
            internal::UseThreads(0);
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
