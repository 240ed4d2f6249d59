/*
 * Checks the binary notation against literal tables, first single codes and groups of eight
 * digits, then whole lists of lines. A failed EXPECT prints its input and lets the later rows run.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"

namespace converter {
namespace {

using namespace std::literals;

TEST(ByteToBin, WritesEightDigitsMostSignificantFirst) {
    const std::pair<int, Text> cases[] = {
        {0, "00000000"},  {13, "00001101"},  {32, "00100000"},
        {65, "01000001"}, {233, "11101001"}, {255, "11111111"},
    };
    for (const auto& [code, group] : cases)
        EXPECT_EQ(ByteToBin(code), group) << code;
}

// A digit's place counts from the left and missing places add nothing, so "0111" is 64 + 32 + 16 =
// 112, not 7.
TEST(BinToByte, CountsOnlyOnesAndFillsAShortGroupFromTheRight) {
    const std::pair<Text, int> cases[] = {
        {"01000001", 65}, {"10100000", 160}, {"01", 64},        {"1", 128},
        {"x1xxxxx1", 65}, {"2", 0},          {"11111111", 255}, {"0111", 112},
    };
    for (const auto& [group, value] : cases)
        EXPECT_EQ(BinToByte(group), value) << group;
}

struct Case {
    LineList lines;
    // An expected "" is a text that is present but empty, which differs from std::nullopt.
    ConversionResult result;
};

TEST(TextToBinary, WritesEveryCodeOfTheJoinedTextUntrimmed) {
    const Case cases[] = {
        {{"Hi"}, "01001000 01101001"},
        {{"Hi", "A"}, "01001000 01101001 00001101 01000001"},
        {{" a "}, "00100000 01100001 00100000"},
        {{"", ""}, "00001101"},
        {{"\0\xff"sv}, "00000000 11111111"},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(TextToBinary(lines), result) << ::testing::PrintToString(lines);
    }
}

// Two empty lines are not an empty text: the CR that joins them is written as 00001101.
TEST(TextToBinary, GivesNothingOnlyForAnEmptyJoinedText) {
    EXPECT_EQ(TextToBinary({}), std::nullopt);
    EXPECT_EQ(TextToBinary({""}), std::nullopt);
    EXPECT_NE(TextToBinary({" "}), std::nullopt);
}

// Groups may run across line ends. A tab is not removed, so after eight digits it opens a group of
// its own and reads as code 0. A short last group is kept: the ninth digit of "010000011" gives
// 128.
TEST(BinaryToText, ReadsGroupsOfEightOnceSpacesAndCrsAreGone) {
    const Case cases[] = {
        {{"01001000 01101001"}, "Hi"},
        {{"0100100001101001"}, "Hi"},
        {{"0100 1000 0110 1001"}, "Hi"},
        {{"0100", "1000"}, "H"},
        {{"010000010111"}, "Ap"},
        {{"010000011"}, "A\x80"},
        {{"00000000"}, "\0"s},
        {{"abc"}, "\0"s},
        {{"01000001\t"}, "A\0"s},
        {{"00001101"}, "\r"},
        {{"00001010"}, "\n"},
        {{}, ""},
        {{""}, ""},
        {{"   ", ""}, ""},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(BinaryToText(lines), result) << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace converter
