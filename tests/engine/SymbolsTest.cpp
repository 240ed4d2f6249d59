/*
 * Checks the octal symbol notation from the bottom up: the symbols themselves, numbers to octal
 * digits and back, one code to its symbols and back, then whole lists of lines through both
 * conversions. The cases spell notation as octal digits and pass it through Symbols(), so they
 * hold whichever characters SymbolDigits contains.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

using namespace std::string_literals;

// The symbols that stand for a text of octal digits; other characters stay as they are, so
// that cases can mix symbols with letters and blanks.
Text Symbols(std::string_view octal) {
    Text symbols;
    for (char c : octal)
        symbols += (c >= '0' && c <= '7') ? SymbolDigits[c - '0'] : c;
    return symbols;
}

TEST(SymbolDigits, AreEightDistinctPunctuationCharacters) {
    ASSERT_EQ(SymbolDigits.size(), 8u);
    for (char symbol : SymbolDigits) {
        // The range is tested first because std::ispunct is undefined for a negative char.
        EXPECT_TRUE(symbol >= 33 && symbol <= 126 && std::ispunct(symbol)) << symbol;
        EXPECT_EQ(std::count(SymbolDigits.begin(), SymbolDigits.end(), symbol), 1) << symbol;
    }
}

TEST(IntToOct, WritesOctalDigitsWithoutLeadingZeros) {
    // 13 is 1 * 8 + 5, so "15". The largest value takes eleven digits: ten of three bits each, and
    // a leading 3 for the two bits left.
    const std::pair<std::uint32_t, Text> cases[] = {
        {0, "0"},    {7, "7"},     {8, "10"},    {13, "15"},
        {65, "101"}, {255, "377"}, {511, "777"}, {4294967295u, "37777777777"},
    };
    for (const auto& [value, digits] : cases)
        EXPECT_EQ(IntToOct(value), digits) << value;
}

TEST(OctToInt, UndoesIntToOct) {
    EXPECT_EQ(OctToInt(""), 0);
    // These values all fit in std::int32_t, so the cast below keeps them.
    for (std::uint32_t value : {0u, 1u, 8u, 64u, 255u, 256u, 511u, 123456u}) {
        EXPECT_EQ(OctToInt(IntToOct(value)), static_cast<std::int32_t>(value)) << value;
    }
}

TEST(ByteToSymbols, WritesThreeSymbolsPaddedWithTheSymbolOfZero) {
    const std::pair<int, Text> cases[] = {
        {0, "000"}, {7, "007"}, {9, "011"}, {13, "015"}, {65, "101"}, {255, "377"},
    };
    for (const auto& [code, octal] : cases)
        EXPECT_EQ(ByteToSymbols(code), Symbols(octal)) << code;
}

TEST(SymbolsToByte, ReadsTheDigitsOfItsSymbolsAndSkipsOtherCharacters) {
    // A skipped character leaves no zero in its place: "10q" is 1 * 8 + 0 = 8, not 64. Nor is the
    // value cut to a byte, as "777" gives 511.
    const std::pair<Text, int> cases[] = {
        {"101", 65}, {"377", 255}, {"777", 511}, {"400", 256}, {"12", 10},
        {"10q", 8},  {"qrs", 0},   {"q7q", 7},   {"", 0},
    };
    for (const auto& [octal, value] : cases) {
        EXPECT_EQ(SymbolsToByte(Symbols(octal)), value) << octal;
    }
}

// The lines as texts of their own, since Symbols() makes them.
struct Case {
    std::vector<Text> lines;
    ConversionResult result;
};

TEST(TextToNonsens, WritesTheTrimmedJoinedTextAsGroupsOfThree) {
    // The 015 between "A" and "B" is the CR that joins lines, code 13. Blanks go only from the
    // ends: the space inside "A B" stays as 040.
    const Case cases[] = {
        {{"A"}, Symbols("101")},
        {{"Hi"}, Symbols("110151")},
        {{"  A  "}, Symbols("101")},
        {{"A", "B"}, Symbols("101015102")},
        {{"\tA B\n"}, Symbols("101040102")},
        {{"\xff"}, Symbols("377")},
        {{" \t", "", "  "}, ""},
        {{}, ""},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(TextToNonsens(reference::Views(lines)), result)
            << ::testing::PrintToString(lines);
    }
}

TEST(NonsensToText, ReadsGroupsOfThreeAfterSpacesCrsAndEndsAreGone) {
    // Two symbols left over still make a code, while a single one is dropped: "10110212" ends in
    // 12, a line feed, but "1011021" gives just "AB". A group keeps the low eight bits of its
    // value, so 777 (511) gives 255 and 400 (256) gives 0. A tab inside takes a place in its
    // group: "1\t01" reads as "1\t0", which is 8, and a lone 1.
    const Case cases[] = {
        {{Symbols("110151")}, "Hi"},
        {{Symbols("1 1 0 1 5 1")}, "Hi"},
        {{Symbols("11"), Symbols("0151")}, "Hi"},
        {{Symbols("1011021")}, "AB"},
        {{Symbols("10110212")}, "AB\n"},
        {{Symbols("10q1")}, "\x08"},
        {{Symbols("777")}, "\xff"},
        {{Symbols("400")}, "\0"s},
        {{"qrs"}, "\0"s},
        {{Symbols("\t101\t")}, "A"},
        {{Symbols("1\t01")}, "\x08"},
        {{Symbols("7")}, ""},
        {{}, ""},
    };
    for (const auto& [lines, result] : cases) {
        EXPECT_EQ(NonsensToText(reference::Views(lines)), result)
            << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace converter
