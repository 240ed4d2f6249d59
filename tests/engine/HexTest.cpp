/*
 * Checks the hexadecimal notation against literal tables, in single pairs and in whole lists of
 * lines, including malformed and incomplete input.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine.h"

namespace converter {
namespace {

using namespace std::literals;

// The first character weighs 16 and the second 1, so "5G" gives 5 * 16 + 0 = 80.
TEST(HexToByte, ReadsEitherCaseAndCountsOtherCharactersAsZero) {
    const std::pair<Text, int> cases[] = {
        {"4a", 74},
        {"4A", 74},
        {"zz", 0},
        {"G5", 5},
        {"5G", 80},
        {"ff", 255},
        {"00", 0},
        {"0X", 0},
        {"\xe0"
         "1",
         1},
        {"9\0"s, 144},
    };
    for (const auto& [pair, value] : cases)
        EXPECT_EQ(HexToByte(pair), value) << pair;
}

struct Case {
    LineList lines;
    ConversionResult result;
};

// Unlike TextToBinary, an empty text gives an empty result here, not std::nullopt.
TEST(TextToHex, WritesOneUpperCaseItemPerCode) {
    const Case cases[] = {
        {{"Hi"}, "0x48 0x69"},
        {{"A", "B"}, "0x41 0x0D 0x42"},
        {{" a "}, "0x20 0x61 0x20"},
        {{"\xff\t\n\0"sv}, "0xFF 0x09 0x0A 0x00"},
        {{}, ""},
        {{""}, ""},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(TextToHex(lines), result) << ::testing::PrintToString(lines);
    }
}

// The order of removal shows: spaces go before prefixes, so "0 x41" gives "A", but CRs go after
// them, so "0" and "x41" on two lines keep "0x" as a pair of value 0. A last digit without a
// partner is dropped: "0x1 0x41" leaves "141", read as 14 alone.
TEST(HexToText, ReadsPairsOnceSpacesPrefixesAndCrsAreGone) {
    const Case cases[] = {
        {{"0x48 0x69"}, "Hi"},
        {{"0x480x69"}, "Hi"},
        {{"48 69"}, "Hi"},
        {{"4869"}, "Hi"},
        {{"0x48", "0x69  "}, "Hi"},
        {{"0x6a"}, "j"},
        {{"0X41"}, "\0A"s},
        {{"0x41 0x4"}, "A"},
        {{"00xx41"}, "A"},
        {{"0 x41"}, "A"},
        {{"0", "x41"}, "\0A"s},
        {{"0x1 0x41"}, "\x14"},
        {{"0x0D0x0A"}, "\r\n"},
        {{"\t41"}, "\x04"},
        {{"0x 0x", "", " "}, ""},
        {{"4"}, ""},
        {{}, ""},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(HexToText(lines), result) << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace converter
