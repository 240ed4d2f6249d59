#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine.h"

namespace converter {
namespace {

using namespace std::literals;

struct Sized {
    const char* name;
    Conversion convert;
    bool writer;  // the size is exact, not at most
};

const Sized kConversions[] = {
    {"TextToBinary", TextToBinary, true},   {"BinaryToText", BinaryToText, false},
    {"TextToHex", TextToHex, true},         {"HexToText", HexToText, false},
    {"TextToNonsens", TextToNonsens, true}, {"NonsensToText", NonsensToText, false},
};

const Text kAllCodes = [] {
    Text codes;
    for (int code = 0; code < 256; ++code)
        codes.push_back(static_cast<char>(code));
    return codes;
}();

// Each notation of every code, to be read, and the same cut into lines.
const Text kBinary = *TextToBinary({kAllCodes});
const Text kHex = *TextToHex({kAllCodes});
const Text kSymbols = *TextToNonsens({kAllCodes});

const std::vector<LineList> kInputs = {
    {},
    {""},
    {"", ""},
    {"Hi"},
    {"  A  "},
    {" \t", "", "\0 "sv},
    {"\0"sv},
    {"Hi", "", "A"},
    {" ", "x", " "},
    {"0100 1000", "01101001"},
    {"0100000101"},
    {"0x48 0x69", "4A"},
    {"41424"},
    {"!!)", "!%!"},
    {"!)!!)"},
    {kAllCodes},
    {kAllCodes, kAllCodes},
    {kBinary},
    {std::string_view(kBinary).substr(0, 1000), std::string_view(kBinary).substr(1000)},
    {kHex},
    {std::string_view(kHex).substr(0, 501), std::string_view(kHex).substr(501)},
    {kSymbols},
    {std::string_view(kSymbols).substr(0, 100), std::string_view(kSymbols).substr(100)},
};

TEST(ResultSize, IsAWritersSizeExactlyAndAReadersAtMost) {
    for (const Sized& conversion : kConversions) {
        for (const LineList& lines : kInputs) {
            const ConversionResult result = conversion.convert(lines);
            const std::size_t size = result ? result->size() : 0;
            const std::size_t expected = ResultSize(conversion.convert, lines);
            const std::string where = conversion.name + " of "s + ::testing::PrintToString(lines);
            if (conversion.writer) {
                EXPECT_EQ(size, expected) << where;
            } else {
                EXPECT_LE(size, expected) << where;
            }
            // The result is all the memory a conversion takes: itself and room for a line break,
            // within what the size says, and no larger working text beside it.
            if (result && expected >= 64) {
                EXPECT_LE(result->capacity(), expected + 2) << where;
            }
        }
    }
}

// A reader's size is no looser than its notation allows: the densest notation fills it.
TEST(ResultSize, IsReachedByAReadersDensestNotation) {
    const struct {
        const Sized& reader;
        LineList lines;
    } cases[] = {
        {kConversions[1], {"0100000101000010"}}, {kConversions[1], {"0100000101"}},
        {kConversions[3], {"41424344"}},         {kConversions[3], {"414", "2"}},
        {kConversions[5], {"!)!!)!"}},           {kConversions[5], {"!)!!)"}},
    };
    for (const auto& [reader, lines] : cases) {
        EXPECT_EQ(reader.convert(lines)->size(), ResultSize(reader.convert, lines))
            << reader.name << " of " << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace converter
