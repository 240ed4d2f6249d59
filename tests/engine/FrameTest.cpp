#include <gtest/gtest.h>

#include <string>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

using namespace std::literals;

struct JoinCase {
    LineList lines;
    Text joined;
};

TEST(JoinLines, PutsOneCrBetweenNeighboursAndNoneAfterTheLast) {
    const JoinCase cases[] = {
        {{}, ""},           {{""}, ""},
        {{"Hi"}, "Hi"},     {{"Hi", "A"}, "Hi\rA"},
        {{"", ""}, "\r"},   {{"a", "", "b"}, "a\r\rb"},
        {{"a", ""}, "a\r"}, {{"\0x"sv, " "}, "\0x\r "s},
    };
    for (const auto& [lines, joined] : cases) {
        EXPECT_EQ(JoinLines(lines), joined) << ::testing::PrintToString(lines);
    }
}

struct RemoveCase {
    Text text;
    Text pattern;
    Text left;
};

TEST(RemoveAll, DeletesUntilNoOccurrenceIsLeftCascadingAcrossSeams) {
    const RemoveCase cases[] = {
        {"000xxx", "0x", ""},     {"0x0x41", "0x", "41"}, {"00x41", "0x", "041"},
        {"00xx41", "0x", "41"},   {"0X41", "0x", "0X41"}, {"abc", "zz", "abc"},
        {"abc", "", "abc"},       {"", "0x", ""},         {"0100\r0001", "\r", "01000001"},
        {" a b ", " ", "ab"},     {"ababa", "aba", "ba"}, {"aabab", "ab", "a"},
        {"a\0b\0"s, "\0"s, "ab"},
    };
    for (const auto& [text, pattern, left] : cases) {
        Text edited = text;
        RemoveAll(edited, pattern);
        EXPECT_EQ(edited, left) << "\"" << text << "\" without \"" << pattern << "\"";
    }
}

// Every text of up to eight codes over a small alphabet, against every pattern of up to three
// codes over it: the one-pass removal must agree with rescanning everywhere.
TEST(RemoveAll, AgreesWithRescanningOnEverySmallText) {
    const std::string alphabet = "0xa";
    auto all = [&](std::size_t maxLength) {
        std::vector<Text> texts{""};
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].size() == maxLength) continue;
            for (char code : alphabet)
                texts.push_back(texts[i] + code);
        }
        return texts;
    };
    const auto patterns = all(3);
    for (const Text& text : all(8)) {
        for (const Text& pattern : patterns) {
            Text edited = text;
            RemoveAll(edited, pattern);
            ASSERT_EQ(edited, reference::RemoveAllByRescanning(text, pattern))
                << "\"" << text << "\" without \"" << pattern << "\"";
        }
    }
}

// Lines that are views into one buffer with one CR between them are read as one run; lines that
// merely lie close together in memory are not.
TEST(JoinLines, JoinsViewsIntoOneBufferAsCopiesOfTheLinesWouldJoin) {
    const std::string_view buffers[] = {"a\rbc\r\rd", "\r\r", "ab\0d", "abXd", "a\rb\r"};
    for (std::string_view buffer : buffers) {
        const reference::Shapes shapes(buffer);
        EXPECT_EQ(JoinLines(shapes.inOneBuffer), JoinLines(shapes.apart)) << buffer;
        EXPECT_EQ(JoinLines(shapes.inOneBuffer), buffer);
    }
    // "ab" and "d" of "abXd" stand one byte apart, but that byte is no CR.
    const std::string_view abXd = "abXd";
    EXPECT_EQ(JoinLines({abXd.substr(0, 2), abXd.substr(3)}), "ab\rd");
}

// The window appends a line break to every result it shows.
// A list of 2^18 lines or more has its sizes summed on several threads, each over its own part of
// the list: on every count of them, the last part uneven, it joins as one summed alone.
TEST(JoinLines, JoinsAListOfManyLinesAsOneByOne) {
    std::vector<Text> texts;
    Text expected;
    for (std::size_t i = 0; i < 300001; ++i) {
        texts.push_back(Text(i % 7, static_cast<char>('a' + i % 26)));
        expected += (i == 0 ? "" : "\r") + texts.back();
    }
    const LineList lines = reference::Views(texts);
    reference::OnEachThreadCount([&](unsigned threads) {
        EXPECT_EQ(internal::JoinedSize(internal::Views(lines)), expected.size())
            << threads << " threads";
        EXPECT_EQ(JoinLines(lines), expected) << threads << " threads";
        EXPECT_EQ(ResultSize(TextToHex, lines), 5 * expected.size() - 1) << threads << " threads";
        EXPECT_EQ(TextToHex(lines), TextToHex({expected})) << threads << " threads";
    });
}

TEST(Conversions, GiveTextsWithRoomForOneMoreCode) {
    const Text big(40000, '1');
    for (Conversion convert :
         {TextToBinary, BinaryToText, TextToHex, HexToText, TextToNonsens, NonsensToText}) {
        for (const LineList& lines : {LineList{"A"}, LineList{big}, LineList{"", ""}}) {
            const ConversionResult result = convert(lines);
            ASSERT_TRUE(result.has_value());
            EXPECT_GT(result->capacity(), result->size());
        }
    }
}

TEST(TrimEnds, RemovesCodesUpTo32AtBothEndsOnly) {
    const std::pair<Text, Text> cases[] = {
        {"", ""},
        {" \t\r\n ", ""},
        {" a b ", "a b"},
        {"\0\x1f"
         "a\0b"s,
         "a\0b"s},
        {"\xa0x\xa0", "\xa0x\xa0"},
        {"\x7f", "\x7f"},
        {"!", "!"},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(TrimEnds(text), trimmed) << ::testing::PrintToString(text);
    }
}

}  // namespace
}  // namespace converter
