// The reading conversions with their text cut into parts, each read on a thread of its own, against
// their literal reference, on both paths and in every shape the text reaches the engine in: codes
// that are awkward to cut across put at every place around a cut, and long texts of many layouts
// cut into parts from shorter than a kernel's window to many windows long.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Engine.h"
#include "Kernels.h"
#include "Parts.h"
#include "Reference.h"

namespace converter {
namespace {

struct Reader {
    const char* name;
    Conversion convert;
    Conversion literal;
    Conversion write;         // the notation's writer
    std::string_view strays;  // codes out of the notation that the reader keeps, holds or drops
};

const Reader kReaders[] = {
    {"binary", BinaryToText, reference::BinaryToText, TextToBinary, "2x\t"},
    {"hex", HexToText, reference::HexToText, TextToHex, "qGx0\t"},
    {"symbols", NonsensToText, reference::NonsensToText, TextToNonsens, "q\t\x01"},
};

void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

// Forces each result into `threads` parts for as long as it lives.
class Threads {
public:
    explicit Threads(unsigned threads) { internal::UseThreads(threads); }
    ~Threads() { internal::UseThreads(0); }
};

// `joined` in each of its shapes, read in parts by `reader` and by its reference alike.
void ExpectAsLiteral(const Reader& reader, std::string_view joined, const std::string& how) {
    const reference::Shapes shapes(joined);
    const ConversionResult expected = reader.literal(shapes.asOneLine);
    const std::string text = joined.size() <= 100 ? ::testing::PrintToString(Text(joined))
                                                  : std::to_string(joined.size()) + " codes";
    for (const LineList* lines : {&shapes.asOneLine, &shapes.inOneBuffer, &shapes.apart}) {
        ASSERT_EQ(reader.convert(*lines), expected)
            << how << " " << text << " in " << lines->size() << " lines";
    }
    for (const Stretches* stretches : {&shapes.oneStretch, &shapes.stretches}) {
        ASSERT_EQ(Convert(reader.convert, *stretches), expected)
            << how << " " << text << " in " << stretches->views.size() << " stretches";
    }
}

// `text` with every `every`th code, from `first` on, replaced by `code`.
Text WithEvery(Text text, std::size_t first, std::size_t every, char code) {
    for (std::size_t at = first; at < text.size(); at += every)
        text[at] = code;
    return text;
}

// The layouts that a notation of `sample` reaches a reader in: as written, in lower case, in
// lines, with other spacing, with stray codes, and those only some readers meet: hexadecimal
// without "0x" prefixes or of codes 0 only, whose "0"s stay held over any cut.
std::vector<Text> Layouts(const Reader& reader, const Text& sample) {
    const Text notation = *reader.write({sample});
    std::vector<Text> layouts{notation,
                              reference::LowerCase(notation),
                              reference::InLines(notation, 76),
                              reference::InLines(notation, 7),
                              WithEvery(notation, 3, 5, ' '),
                              WithEvery(notation, 5, 40, '\r')};
    for (char stray : reader.strays)
        layouts.push_back(WithEvery(notation, 11, 97, stray));
    if (reader.convert == HexToText) {
        Text bare = notation;
        for (std::size_t at; (at = bare.find("0x")) != Text::npos;)
            bare.erase(at, 2);
        layouts.push_back(bare);
        layouts.push_back(*reader.write({Text(sample.size(), '\0')}));
        layouts.push_back(reference::InLines(*reader.write({Text(sample.size(), '\0')}), 76));
    }
    return layouts;
}

class ReadersInParts : public ::testing::TestWithParam<Reader> {};

// Each awkward piece at every place of a short notation around the cut into two or three parts:
// inside a "0x", between a "0", a CR and an "x", inside a group, inside a run of blanks that
// hold a place or are removed, at the start and end of the text.
TEST_P(ReadersInParts, ReadAwkwardCodesAtEveryPlaceAroundTheCutsAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    const Text notation = *reader.write({"Hi!?"});
    const std::vector<Text> bases{notation, reference::InLines(reference::LowerCase(notation), 5)};
    const std::string_view pieces[] = {
        "0x",     "0\rx", "0 x",     "0 \r x", "00xx", "x0x",   "000x x", "0",     "x", "xx", "q",
        "\r\r\r", "\t",   " \t \t ", "\t\r\t", "\x01", "0x00 ", "0\r0\r", "0 0 0", "1", "!",  "  ",
    };
    reference::OnEachPath([&](const char* path) {
        for (unsigned threads : {3u}) {
            const Threads forced(threads);
            for (const Text& base : bases) {
                for (std::string_view piece : pieces) {
                    for (std::size_t at = 0; at <= base.size(); ++at) {
                        const Text text = base.substr(0, at) + Text(piece) + base.substr(at);
                        ExpectAsLiteral(
                            reader, text,
                            std::string(path) + ", " + std::to_string(threads) + " parts");
                    }
                }
            }
        }
    });
}

// Long texts in each layout, cut into parts shorter than a kernel's window and into parts of
// many windows, the cuts falling on every kind of place as the lengths vary; and the same with a
// long run of blanks in the middle, which leaves some parts with nothing but blanks.
TEST_P(ReadersInParts, ReadLongTextsOfEveryLayoutInPartsAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    std::mt19937 random(22);
    std::uniform_int_distribution<int> printable(32, 126);
    std::vector<Text> texts;
    for (std::size_t codes : {30, 1500}) {
        Text sample(codes, ' ');
        for (char& code : sample)
            code = static_cast<char>(printable(random));
        for (const Text& layout : Layouts(reader, sample)) {
            texts.push_back(layout);
            const std::size_t middle = layout.size() / 2;
            for (std::string_view blanks : {" ", "\r", " \t\r", "\t"}) {
                Text run;
                while (run.size() < 300)
                    run += blanks;
                texts.push_back(layout.substr(0, middle) + run + layout.substr(middle));
            }
        }
    }
    reference::OnEachPath([&](const char* path) {
        for (unsigned threads : {3u, 16u}) {
            const Threads forced(threads);
            for (const Text& text : texts) {
                ExpectAsLiteral(reader, text,
                                std::string(path) + ", " + std::to_string(threads) + " parts");
            }
        }
    });
}

// A hexadecimal text whose "0"s the first pass holds from one block of 32 codes into the next,
// where an "x" takes one and a CR settles the rest: the code settled last before the cut must
// come from before them. The spaces in front move where the blocks fall, and one or two codes
// kept before the cut make the first part end with a group open or not.
TEST(HexToTextInParts, ReadsZerosTakenAcrossTheFirstPassBlocksAsTheLiteralRulesDo) {
    const Reader& reader = kReaders[1];
    Text zeroPairs;
    while (zeroPairs.size() < 80)
        zeroPairs += "0x";
    reference::OnEachPath([&](const char* path) {
        const Threads forced(2);
        for (std::size_t spaces = 0; spaces < 32; ++spaces) {
            for (std::size_t kept : {1, 2}) {
                const Text text =
                    Text(spaces, ' ') + Text(kept, 'A') + "0x41 0x\r" + zeroPairs + " 0x42";
                ExpectAsLiteral(reader, text, path);
            }
        }
    });
}

// A text read back on several threads comes folded and counted by each thread in what it wrote:
// its parts, joined, are the whole result folded, a CR LF pair split by a cut between two parts
// included, and index as the whole folded result does. The texts read back hold CRs, LFs and
// pairs at random, and runs of pairs; the longest are read in several stretches of a part, each
// folded apart, with pairs across them.
TEST_P(ReadersInParts, FoldWhatTheyReadAsTheWholeResultFolds) {
    const Reader& reader = GetParam();
    std::mt19937 random(23);
    const char kCodes[] = {'\r', '\n', 'a'};
    std::vector<Text> samples;
    for (std::size_t size = 1; size <= 90; ++size) {
        Text sample(size, 'a');
        for (char& code : sample)
            code = kCodes[random() % std::size(kCodes)];
        samples.push_back(sample);
        Text pairs(size % 3, 'a');
        while (pairs.size() < size)
            pairs += "\r\n";
        samples.push_back(pairs);
    }
    for (const std::size_t lead : {0, 1}) {
        Text pairs(lead, 'a');
        while (pairs.size() < 100000)
            pairs += "\r\n";
        samples.push_back(pairs);
    }
    reference::OnEachPath([&](const char* path) {
        for (unsigned threads : {1u, 2u, 3u, 7u, 16u}) {
            const Threads forced(threads);
            for (const Text& sample : samples) {
                const Text notation = *reader.write({sample});
                const reference::Shapes shapes(notation);
                for (const Stretches* text : {&shapes.oneStretch, &shapes.stretches}) {
                    const std::optional<FoldedResult> result =
                        ConvertFoldingLineBreaks(reader.convert, *text);
                    const std::string where =
                        std::string(path) + ", " + std::to_string(threads) + " parts, " +
                        (sample.size() <= 100 ? ::testing::PrintToString(sample)
                                              : std::to_string(sample.size()) + " codes");
                    ASSERT_TRUE(result) << where;
                    ASSERT_GT(result->buffer.capacity(), result->buffer.size()) << where;
                    const Text folded =
                        reference::FoldedLineBreaks(*Convert(reader.convert, *text));
                    const reference::From from{5, 0, kNoBlock};
                    const auto [joined, packed] = reference::JoinedAndIndexed(*result, from);
                    ASSERT_EQ(joined, folded) << where;
                    EXPECT_EQ(result->parts.LineBreaks(),
                              std::count(folded.begin(), folded.end(), '\r'))
                        << where;
                    EXPECT_EQ(packed,
                              reference::PackedLiterally(reference::LineStarts(folded, 5), from))
                        << where;
                }
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(AllReaders, ReadersInParts, ::testing::ValuesIn(kReaders),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace converter
