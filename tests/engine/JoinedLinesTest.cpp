// A text area hands the engine its lines as one view of its memory, where they stand with one CR
// between them: every conversion gives for that joined text what it gives for the lines one by
// one, wherever they lie.

#include <gtest/gtest.h>

#include <random>

#include "Engine.h"

namespace converter {
namespace {

struct Named {
    const char* name;
    Conversion convert;
};

const Named kConversions[] = {
    {"TextToBinary", TextToBinary},   {"BinaryToText", BinaryToText},
    {"TextToHex", TextToHex},         {"HexToText", HexToText},
    {"TextToNonsens", TextToNonsens}, {"NonsensToText", NonsensToText},
};

// Lines of each conversion's own alphabet and of any code, short and long, empty ones among
// them, each in memory of its own.
std::vector<Text> SomeLines(std::mt19937& random) {
    static const std::string_view kAlphabets[] = {"01 ", "0x41 aF", ")!@#$%^& ", ""};
    std::uniform_int_distribution<int> lineCount(0, 12);
    std::uniform_int_distribution<int> lineLength(0, 40);
    std::vector<Text> lines(static_cast<std::size_t>(lineCount(random)));
    const std::string_view alphabet = kAlphabets[random() % std::size(kAlphabets)];
    for (Text& line : lines) {
        line.resize(static_cast<std::size_t>(lineLength(random)));
        for (char& code : line) {
            code = alphabet.empty() ? static_cast<char>(random())
                                    : alphabet[random() % alphabet.size()];
        }
    }
    return lines;
}

TEST(JoinedLines, ConvertLikeTheLinesOneByOne) {
    std::mt19937 random(11);
    for (int round = 0; round < 2000; ++round) {
        const std::vector<Text> lines = SomeLines(random);
        const LineList apart(lines.begin(), lines.end());
        const Text joined = JoinLines(apart);
        const LineList asOneView = lines.empty() ? LineList{} : LineList{joined};
        for (const Named& conversion : kConversions) {
            EXPECT_EQ(conversion.convert(asOneView), conversion.convert(apart))
                << conversion.name << " of " << lines.size() << " lines, round " << round;
        }
    }
}

}  // namespace
}  // namespace converter
