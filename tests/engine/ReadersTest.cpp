// The reading conversions against their literal reference, on both paths, and within the size
// that ResultSize gives beforehand: every short text over a small alphabet of the notation's
// digits and of the codes that are removed, held or read as zero, alone and where it straddles
// the edge of a vector block inside valid notation, longer random texts over the same alphabet,
// and long runs of lines in one buffer, read in pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>

#include "Engine.h"
#include "Kernels.h"
#include "Reference.h"

namespace converter {
namespace {

struct Reader {
    const char* name;
    Conversion convert;
    Conversion literal;
    Conversion write;  // the notation's writer
    std::string_view alphabet;
    std::size_t longest;  // the longest short text tried, so that each test takes about a second
    Text notation;        // valid notation around the short texts
};

const Text kSample = "Hello, world! 0123456789 -- the quick brown fox";

const Reader kReaders[] = {
    {"binary", BinaryToText, reference::BinaryToText, TextToBinary, "01 \r\tx", 6,
     *TextToBinary({kSample})},
    {"hex", HexToText, reference::HexToText, TextToHex, "0x4 \r\tqG", 5, *TextToHex({kSample})},
    {"symbols", NonsensToText, reference::NonsensToText, TextToNonsens, ")!& \r\tq", 5,
     *TextToNonsens({kSample})},
};

void PrintTo(const Reader& reader, std::ostream* out) { *out << reader.name; }

// Every text of up to `longest` codes over `alphabet`.
std::vector<Text> AllTexts(std::string_view alphabet, std::size_t longest) {
    std::vector<Text> texts{""};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].size() == longest) continue;
        for (char code : alphabet)
            texts.push_back(texts[i] + code);
    }
    return texts;
}

// `joined` in each of its shapes, read by `reader` and by its reference.
void ExpectAsLiteral(const Reader& reader, std::string_view joined, const char* path) {
    const reference::Shapes shapes(joined);
    const ConversionResult expected = reader.literal(shapes.asOneLine);
    for (const LineList* lines : {&shapes.asOneLine, &shapes.inOneBuffer, &shapes.apart}) {
        ASSERT_EQ(reader.convert(*lines), expected)
            << path << " " << ::testing::PrintToString(Text(joined)) << " in " << lines->size()
            << " lines";
        ASSERT_LE(expected->size(), ResultSize(reader.convert, *lines));
    }
    for (const Stretches* text : {&shapes.oneStretch, &shapes.stretches}) {
        ASSERT_EQ(Convert(reader.convert, *text), expected)
            << path << " " << ::testing::PrintToString(Text(joined)) << " in " << text->views.size()
            << " stretches";
        ASSERT_EQ(ResultSize(reader.convert, *text), ResultSize(reader.convert, shapes.asOneLine));
    }
}

// The notation that `reader`'s writer gives for `codes` random printable codes drawn from
// `random`.
Text NotationOfRandomText(const Reader& reader, std::size_t codes, std::mt19937& random) {
    std::uniform_int_distribution<int> printable(32, 126);
    Text sample(codes, ' ');
    for (char& code : sample)
        code = static_cast<char>(printable(random));
    return *reader.write({sample});
}

// `lines` read on each path as the scalar code reads their joined text as one line, which the
// other tests hold to the literal reference.
void ExpectReadAsJoined(const Reader& reader, const LineList& lines) {
    internal::UsePath(internal::Path::kScalar);
    const ConversionResult expected = reader.convert({JoinLines(lines)});
    reference::OnEachPath(
        [&](const char* path) { ASSERT_EQ(reader.convert(lines), expected) << path; });
}

class Readers : public ::testing::TestWithParam<Reader> {};

TEST_P(Readers, ReadEveryShortTextAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    const auto texts = AllTexts(reader.alphabet, reader.longest);
    reference::OnEachPath([&](const char* path) {
        for (const Text& text : texts) {
            ExpectAsLiteral(reader, text, path);
            // Straddling the end of the first block of 32, and just inside the second.
            for (std::size_t before : {29, 32}) {
                const Text padded =
                    reader.notation.substr(0, before) + text + reader.notation.substr(before, 40);
                ExpectAsLiteral(reader, padded, path);
            }
        }
    });
}

TEST_P(Readers, ReadLongRandomTextsAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    std::mt19937 random(8);
    std::uniform_int_distribution<std::size_t> length(0, 400), pick(0, reader.alphabet.size() - 1);
    std::bernoulli_distribution fromNotation(0.9);
    reference::OnEachPath([&](const char* path) {
        for (int trial = 0; trial < 300; ++trial) {
            // Mostly valid notation, with codes of the alphabet strewn in.
            Text text;
            for (std::size_t n = length(random); text.size() < n;) {
                text += fromNotation(random) ? reader.notation[text.size() % reader.notation.size()]
                                             : reader.alphabet[pick(random)];
            }
            ExpectAsLiteral(reader, text, path);
        }
    });
}

// The notation of kSample repeated to `codes` codes at least, as written and in lower case, each
// as one line and in lines of each of `widths` codes with a CR between them.
std::vector<Text> LayoutsOfNotation(const Reader& reader, std::size_t codes,
                                    std::initializer_list<std::size_t> widths) {
    Text sample;
    while (sample.size() < codes)
        sample += kSample;
    const Text notation = *reader.write({sample});
    std::vector<Text> layouts;
    for (const Text& written : {notation, reference::LowerCase(notation)}) {
        layouts.push_back(written);
        for (const std::size_t width : widths)
            layouts.push_back(reference::InLines(written, width));
    }
    return layouts;
}

// Long valid notation, as written and in lower case, as one line and as lines of about 76 codes,
// with one code of the alphabet put in place of each code in turn or inserted before it: the
// kernels for regular notation must hand over to the general code exactly where the notation stops
// being regular, and take over again after it.
TEST_P(Readers, ReadLongNotationWithOneStrayCodeAnywhereAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    const std::vector<Text> bases = LayoutsOfNotation(reader, 64, {76, 77});
    reference::OnEachPath([&](const char* path) {
        for (const Text& base : bases) {
            for (std::size_t at = 0; at < base.size(); ++at) {
                for (char code : reader.alphabet) {
                    Text replaced = base, inserted = base;
                    replaced[at] = code;
                    inserted.insert(at, 1, code);
                    ExpectAsLiteral(reader, replaced, path);
                    ExpectAsLiteral(reader, inserted, path);
                }
            }
        }
    });
}

// Long valid notation, as written and in lower case, as one line and in lines of 76, with one to
// nine codes of the alphabet put in at random places or in place of a code there: each code kept
// shifts where the groups begin among the items' digits (for binary, by each of the seven places
// in turn as they add up), and the kernels for regular notation must read on, shifted, between
// the strays.
TEST_P(Readers, ReadLongNotationWithStrayCodesStrewnAsTheLiteralRulesDo) {
    const Reader& reader = GetParam();
    const std::vector<Text> bases = LayoutsOfNotation(reader, 400, {76});
    std::mt19937 random(64);
    std::uniform_int_distribution<std::size_t> pick(0, reader.alphabet.size() - 1);
    std::bernoulli_distribution replaces(0.3);
    reference::OnEachPath([&](const char* path) {
        for (const Text& base : bases) {
            for (std::size_t strays = 1; strays <= 9; ++strays) {
                for (int trial = 0; trial < 20; ++trial) {
                    Text text = base;
                    std::uniform_int_distribution<std::size_t> at(0, text.size() - 1);
                    for (std::size_t stray = 0; stray < strays; ++stray) {
                        const std::size_t place = at(random);
                        const char code = reader.alphabet[pick(random)];
                        if (replaces(random)) {
                            text[place] = code;
                        } else {
                            text.insert(place, 1, code);
                        }
                    }
                    ExpectAsLiteral(reader, text, path);
                }
            }
        }
    });
}

// Views of `text`, cut before each byte that `separates`: each view ends just before such a byte
// and the next begins just after it, so that views follow one another in memory whatever the
// byte is. Only where it is a CR do they lie in one buffer as the engine reads it.
LineList ViewsBetween(std::string_view text, const std::vector<std::size_t>& separators) {
    LineList lines;
    std::size_t from = 0;
    for (std::size_t at : separators) {
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(text.substr(from));
    return lines;
}

// Long notation in lines of 76 in one buffer, which is read in pieces, the kernels going on over
// each seam between two pieces; and the same with other codes than CR between some lines, where
// the views follow one another but the lines do not lie in one buffer, near the seams too. Each
// reads as the scalar code reads the lines' joined text as one line, which the other tests hold
// to the literal reference.
TEST_P(Readers, ReadLongRunsOfLinesInOneBufferAcrossTheSeamsOfTheirPieces) {
    const Reader& reader = GetParam();
    std::mt19937 random(76);
    const Text notation = NotationOfRandomText(reader, 60000, random);
    Text buffer;
    std::vector<std::size_t> separators;
    for (std::size_t at = 0; at < notation.size(); at += 76) {
        if (at > 0) {
            separators.push_back(buffer.size());
            buffer += CR;
        }
        buffer += notation.substr(at, 76);
    }
    std::vector<Text> buffers{buffer};
    for (char other : {'\n', '0', ' '}) {
        Text changed = buffer;
        std::uniform_int_distribution<std::size_t> pick(0, separators.size() - 1);
        for (int i = 0; i < 20; ++i)
            changed[separators[pick(random)]] = other;
        // Around the end of the first pieces of some 64 KiB, and just before the last line.
        for (std::size_t piece = 1; piece <= 4; ++piece) {
            const auto near = std::lower_bound(separators.begin(), separators.end(), piece << 16);
            if (near != separators.end()) changed[*near] = other;
        }
        changed[separators.back()] = other;
        buffers.push_back(changed);
    }
    for (const Text& text : buffers)
        ExpectReadAsJoined(reader, ViewsBetween(text, separators));
}

// Long notation in short lines, each a text of its own, of random widths from 0 to 120 codes, and
// now and then a longer one: the reader copies runs of short lines together, some 64 KiB at a
// time, and goes on from each copy into the next, reading the longer lines where they stand
// between them. It all reads as the joined text read as one line.
TEST_P(Readers, ReadManyShortLinesApartAsTheirJoinedText) {
    const Reader& reader = GetParam();
    std::mt19937 random(256);
    const Text notation = NotationOfRandomText(reader, 40000, random);
    std::uniform_int_distribution<std::size_t> width(0, 120), longWidth(250, 1000);
    std::bernoulli_distribution isLong(0.002);
    std::vector<Text> texts;
    for (std::size_t at = 0; at < notation.size();) {
        const std::size_t taken = isLong(random) ? longWidth(random) : width(random);
        texts.push_back(notation.substr(at, taken));
        at += taken;
    }
    ExpectReadAsJoined(reader, reference::Views(texts));
}

// Long notation as a text area holds it once keys have cut it: a few codes typed at its start and
// its end, and cuts anywhere in it, each stretch in memory of its own, a line break among them.
// The kernels read each stretch as far as they can and the scalar code its last codes, the
// reader's open group and held codes going on into the next stretch; it all reads as the joined
// text read as one line.
TEST_P(Readers, ReadLongNotationInStretchesCutAnywhere) {
    const Reader& reader = GetParam();
    std::mt19937 random(22);
    const Text notation = NotationOfRandomText(reader, 20000, random);
    for (int trial = 0; trial < 40; ++trial) {
        const Text joined = Text(reader.alphabet.substr(trial % reader.alphabet.size(), 2)) +
                            notation + Text(1, reader.alphabet[trial % reader.alphabet.size()]);
        std::uniform_int_distribution<std::size_t> at(0, joined.size());
        std::vector<std::size_t> cuts{2, joined.size() - 1};
        for (int cut = 0; cut < trial % 7; ++cut)
            cuts.push_back(at(random));
        std::sort(cuts.begin(), cuts.end());
        std::vector<Text> pieces;
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            pieces.push_back(joined.substr(from, cut - from));
            from = cut;
        }
        pieces.push_back(joined.substr(from));
        const Stretches stretches{{pieces.begin(), pieces.end()}};
        internal::UsePath(internal::Path::kScalar);
        const ConversionResult expected = reader.convert({joined});
        reference::OnEachPath([&](const char* path) {
            ASSERT_EQ(Convert(reader.convert, stretches), expected)
                << path << ", cut " << ::testing::PrintToString(cuts);
        });
    }
}

INSTANTIATE_TEST_SUITE_P(AllReaders, Readers, ::testing::ValuesIn(kReaders),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace converter
