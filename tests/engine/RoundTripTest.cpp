// Reading back what a writing conversion wrote gives the joined text again, for every code and
// wherever the written notation is cut into lines.

#include <gtest/gtest.h>

#include <random>

#include "Engine.h"
#include "Reference.h"

namespace converter {
namespace {

struct Pair {
    const char* name;
    Conversion write;
    Conversion read;
    // True where reading gives back the joined text without the blanks at its ends, so that
    // Expected() trims before comparing.
    bool readsTrimmed;
};

const Pair kPairs[] = {
    {"binary", TextToBinary, BinaryToText, false},
    {"hex", TextToHex, HexToText, false},
    {"symbols", TextToNonsens, NonsensToText, true},
};

// GoogleTest finds this overload through the namespace of Pair and names the pair in its messages
// instead of dumping its bytes.
void PrintTo(const Pair& pair, std::ostream* out) { *out << pair.name; }

const Text kAllCodes = [] {
    Text codes;
    for (int code = 0; code < 256; ++code)
        codes.push_back(static_cast<char>(code));
    return codes;
}();

// `text` cut into lines before each of the positions in `cuts`, which ascend: views into it.
LineList CutAt(std::string_view text, const std::vector<std::size_t>& cuts) {
    LineList lines;
    std::size_t from = 0;
    // Each cut has to be no smaller than the one before: a smaller one would make `cut - from`
    // wrap round to a huge length.
    for (std::size_t cut : cuts) {
        lines.push_back(text.substr(from, cut - from));
        from = cut;
    }
    // The rest after the last cut is a line too, so n cuts give n + 1 lines, and a cut at 0 or at
    // the end of the text gives an empty one.
    lines.push_back(text.substr(from));
    return lines;
}

using reference::SplitsAPrefix;

// Trimming comes after joining, so blanks at the ends of inner lines stay.
Text Expected(const Pair& pair, const LineList& lines) {
    return pair.readsTrimmed ? TrimEnds(JoinLines(lines)) : JoinLines(lines);
}

class RoundTrip : public ::testing::TestWithParam<Pair> {};

TEST_P(RoundTrip, GivesBackEveryCodeFromOneLineOfNotation) {
    const Pair& pair = GetParam();
    const LineList inputs[] = {
        {kAllCodes},
        {"Hi", "", "A", " "},
        {" \t padded \r\n "},
    };
    reference::OnEachPath([&](const char* path) {
        for (const LineList& lines : inputs) {
            const ConversionResult written = pair.write(lines);
            // A failed ASSERT returns from this lambda only, not from the test; it keeps an empty
            // result from being dereferenced below.
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(pair.read({*written}), Expected(pair, lines))
                << path << " " << ::testing::PrintToString(lines);
        }
    });
}

TEST_P(RoundTrip, GivesBackEveryCodeWhereverTheNotationIsCutOnce) {
    const Pair& pair = GetParam();
    const LineList lines{kAllCodes};
    // Written once, before OnEachPath, so that each path reads the same notation.
    const Text notation = *pair.write(lines);
    const Text expected = Expected(pair, lines);
    reference::OnEachPath([&](const char* path) {
        for (std::size_t cut = 0; cut <= notation.size(); ++cut) {
            if (SplitsAPrefix(notation, cut)) continue;
            ASSERT_EQ(pair.read(CutAt(notation, {cut})), expected) << path << " cut at " << cut;
        }
    });
}

TEST_P(RoundTrip, GivesBackEveryCodeWhereverTheNotationIsCutManyTimes) {
    const Pair& pair = GetParam();
    // The fixed seed repeats the same texts and cuts on each run with the same standard library.
    std::mt19937 random(20261222);
    for (int trial = 0; trial < 200; ++trial) {
        Text text;
        std::uniform_int_distribution<int> code(0, 255), length(1, 40);
        for (int n = length(random); n > 0; --n)
            text.push_back(static_cast<char>(code(random)));
        std::bernoulli_distribution cutHere(0.2);
        std::vector<std::size_t> lineBreaks;
        for (std::size_t at = 0; at <= text.size(); ++at) {
            if (cutHere(random)) lineBreaks.push_back(at);
        }
        // The text itself is cut as well, so the writer also gets empty lines and has line breaks
        // to write.
        const LineList lines = CutAt(text, lineBreaks);
        const Text notation = *pair.write(lines);

        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at <= notation.size(); ++at) {
            // The draw comes first, so each position uses up one whether or not SplitsAPrefix then
            // rules the cut out.
            if (cutHere(random) && !SplitsAPrefix(notation, at)) cuts.push_back(at);
        }
        reference::OnEachPath([&](const char* path) {
            ASSERT_EQ(pair.read(CutAt(notation, cuts)), Expected(pair, lines))
                << path << " " << ::testing::PrintToString(notation);
        });
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, and no duplicates, which
// binds the names in kPairs.
INSTANTIATE_TEST_SUITE_P(AllNotations, RoundTrip, ::testing::ValuesIn(kPairs),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace converter
