#include <gtest/gtest.h>

#include <string>

#include "Engine.h"

namespace converter {
namespace {

using namespace std::string_literals;

struct JoinCase {
    LineList lines;
    Text joined;
};

TEST(JoinLines, PutsOneCrBetweenNeighboursAndNoneAfterTheLast) {
    const JoinCase cases[] = {
        {{}, ""},           {{""}, ""},
        {{"Hi"}, "Hi"},     {{"Hi", "A"}, "Hi\rA"},
        {{"", ""}, "\r"},   {{"a", "", "b"}, "a\r\rb"},
        {{"a", ""}, "a\r"}, {{"\0x"s, " "}, "\0x\r "s},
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

// Searching afresh from the left after every deletion, as the rule is worded.
Text RemoveAllByRescanning(Text text, const Text& pattern) {
    for (auto at = text.find(pattern); !pattern.empty() && at != Text::npos;
         at = text.find(pattern)) {
        text.erase(at, pattern.size());
    }
    return text;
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
            ASSERT_EQ(edited, RemoveAllByRescanning(text, pattern))
                << "\"" << text << "\" without \"" << pattern << "\"";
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
