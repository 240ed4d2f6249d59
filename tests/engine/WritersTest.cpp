// The writing conversions against their literal reference, on both paths and with their results
// cut into parts written on threads of their own: texts of every code, of lengths around the
// vector kernels' blocks of 32 codes and the parts' steps of 64, as one line, as lines in one
// buffer and as lines apart. ResultSize tells each result's size beforehand.

#include <gtest/gtest.h>

#include <random>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

struct Writer {
    const char* name;
    Conversion convert;
    Conversion literal;
};

const Writer kWriters[] = {
    {"binary", TextToBinary, reference::TextToBinary},
    {"hex", TextToHex, reference::TextToHex},
    {"symbols", TextToNonsens, reference::TextToNonsens},
};

void PrintTo(const Writer& writer, std::ostream* out) { *out << writer.name; }

// Random codes, every one of 0 to 255 alike, with a CR now and then so that cutting the text at
// its CRs gives lines.
Text RandomText(std::mt19937& random, std::size_t length, double crs) {
    std::uniform_int_distribution<int> code(0, 255);
    std::bernoulli_distribution cr(crs);
    Text text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(cr(random) ? CR : static_cast<char>(code(random)));
    return text;
}

// The texts the writers are tried on: every length up to 100, around each multiple of 32 up to
// 1100, and some longer ones, with few CRs or many, and with blanks at both ends, which
// TextToNonsens trims.
std::vector<Text> Texts() {
    std::mt19937 random(16);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length <= 100; ++length)
        lengths.push_back(length);
    for (std::size_t block = 128; block <= 1100; block += 32) {
        for (std::size_t length : {block - 1, block, block + 1})
            lengths.push_back(length);
    }
    for (std::size_t length : {2000, 4095, 5000})
        lengths.push_back(length);
    std::vector<Text> texts;
    for (std::size_t length : lengths) {
        texts.push_back(RandomText(random, length, 0.01));
        texts.push_back(RandomText(random, length, 0.2));
    }
    texts.push_back(" \t\r " + RandomText(random, 3000, 0.02) + "\r\n \t");
    texts.push_back(Text(700, ' ') + RandomText(random, 300, 0.0) + Text(900, '\t'));
    return texts;
}

class Writers : public ::testing::TestWithParam<Writer> {};

TEST_P(Writers, WriteWhatTheLiteralRulesWriteOnEveryPathAndThreadCount) {
    const Writer& writer = GetParam();
    for (const Text& text : Texts()) {
        const reference::Shapes shapes(text);
        const ConversionResult expected = writer.literal(shapes.asOneLine);
        reference::OnEachPath([&](const char* path) {
            reference::OnEachThreadCount([&](unsigned threads) {
                for (const LineList* lines :
                     {&shapes.asOneLine, &shapes.inOneBuffer, &shapes.apart}) {
                    const ConversionResult written = writer.convert(*lines);
                    ASSERT_EQ(written, expected)
                        << path << ", " << threads << " threads, " << text.size() << " codes in "
                        << lines->size() << " lines";
                    if (written) {
                        ASSERT_GT(written->capacity(), written->size());
                    }
                    ASSERT_EQ(ResultSize(writer.convert, *lines), written ? written->size() : 0);
                }
                for (const Stretches* stretches : {&shapes.oneStretch, &shapes.stretches}) {
                    const ConversionResult written = Convert(writer.convert, *stretches);
                    ASSERT_EQ(written, expected)
                        << path << ", " << threads << " threads, " << text.size() << " codes in "
                        << stretches->views.size() << " stretches";
                    if (written) {
                        ASSERT_GT(written->capacity(), written->size());
                    }
                    ASSERT_EQ(ResultSize(writer.convert, *stretches),
                              written ? written->size() : 0);
                }
            });
        });
    }
}

// Lines of every length from 0 to 70, each a text of its own, so that the parts' cuts fall in
// every place of a line and on the CRs between lines.
TEST_P(Writers, CutTheirPartsAnywhereInAListOfShortLines) {
    const Writer& writer = GetParam();
    std::mt19937 random(1616);
    std::vector<Text> texts;
    for (std::size_t length = 0; length <= 70; ++length)
        texts.push_back(RandomText(random, length, 0.0));
    const LineList lines = reference::Views(texts);
    const ConversionResult expected = writer.literal(lines);
    reference::OnEachPath([&](const char* path) {
        reference::OnEachThreadCount([&](unsigned threads) {
            EXPECT_EQ(writer.convert(lines), expected) << path << ", " << threads << " threads";
        });
    });
}

// A long text in lines of 76 whose views follow one another in memory, with a CR between most
// and other codes between some: the writers take the lines in one buffer as one span, cut into
// pieces and parts, and the others line by line, and write the CR of JoinLines between all.
TEST_P(Writers, WriteLongRunsOfLinesWhateverLiesBetweenTheirViews) {
    const Writer& writer = GetParam();
    std::mt19937 random(7676);
    const Text text = RandomText(random, 300000, 0.0);
    std::vector<std::size_t> separators;
    for (std::size_t at = 76; at < text.size(); at += 77)
        separators.push_back(at);
    Text buffer = text;
    std::bernoulli_distribution other(0.05);
    for (std::size_t at : separators)
        buffer[at] = other(random) ? '\n' : CR;
    LineList lines;
    std::size_t from = 0;
    for (std::size_t at : separators) {
        lines.push_back(std::string_view(buffer).substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(std::string_view(buffer).substr(from));
    const ConversionResult expected = writer.literal(lines);
    reference::OnEachPath([&](const char* path) {
        reference::OnEachThreadCount([&](unsigned threads) {
            EXPECT_EQ(writer.convert(lines), expected) << path << ", " << threads << " threads";
        });
    });
}

INSTANTIATE_TEST_SUITE_P(AllWriters, Writers, ::testing::ValuesIn(kWriters),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace converter
