// The six conversions composed slowly and literally from the shared steps and the per-item
// helpers, exactly as their rules are worded: the tests and fuzzers hold the engine's fast code to
// these, code for code, on both of its paths and on any number of threads.

#ifndef CONVERTER_TESTS_REFERENCE_H
#define CONVERTER_TESTS_REFERENCE_H

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "Engine.h"
#include "Internal.h"
#include "Kernels.h"
#include "Parts.h"

namespace reference {

using converter::ConversionResult;
using converter::LineList;
using converter::Text;

// Find the leftmost occurrence, delete it, search again from the left.
inline Text RemoveAllByRescanning(Text text, std::string_view pattern) {
    if (pattern.empty()) return text;
    for (auto at = text.find(pattern); at != Text::npos; at = text.find(pattern))
        text.erase(at, pattern.size());
    return text;
}

// A cut between the "0" and the "x" of a hexadecimal prefix keeps the prefix from being removed,
// by design; every other cut in a notation is harmless.
inline bool SplitsAPrefix(std::string_view notation, std::size_t at) {
    return at > 0 && at < notation.size() && notation[at - 1] == '0' && notation[at] == 'x';
}

inline ConversionResult TextToBinary(const LineList& lines) {
    const Text joined = converter::JoinLines(lines);
    if (joined.empty()) return std::nullopt;
    Text out;
    for (char code : joined)
        out += converter::ByteToBin(static_cast<unsigned char>(code)) + " ";
    return converter::TrimEnds(out);
}

inline ConversionResult BinaryToText(const LineList& lines) {
    Text text = converter::JoinLines(lines);
    text = RemoveAllByRescanning(text, " ");
    text = RemoveAllByRescanning(text, "\r");
    Text out;
    for (std::size_t p = 0; p < text.size(); p += 8)
        out += static_cast<char>(converter::BinToByte(text.substr(p, 8)));
    return out;
}

inline ConversionResult TextToHex(const LineList& lines) {
    Text out;
    for (char code : converter::JoinLines(lines)) {
        char item[8];
        std::snprintf(item, sizeof item, "0x%.2X", static_cast<unsigned char>(code));
        out += std::string(" ") + item;
    }
    return converter::TrimEnds(out);
}

inline ConversionResult HexToText(const LineList& lines) {
    Text text = converter::JoinLines(lines);
    for (std::string_view pattern : {" ", "0x", "\r"})
        text = RemoveAllByRescanning(text, pattern);
    Text out;
    for (std::size_t p = 0; p + 1 < text.size(); p += 2)
        out += static_cast<char>(converter::HexToByte(text.substr(p, 2)));
    return out;
}

// Each character compared with the symbols, digit 0 first; the digits found read by OctToInt.
inline std::int32_t SymbolsToByte(std::string_view group) {
    Text digits;
    for (char code : group) {
        for (int k = 0; k < 8; ++k) {
            if (code == converter::SymbolDigits[k]) digits += static_cast<char>('0' + k);
        }
    }
    return converter::OctToInt(digits);
}

inline ConversionResult TextToNonsens(const LineList& lines) {
    Text out;
    for (char code : converter::TrimEnds(converter::JoinLines(lines)))
        out += converter::ByteToSymbols(static_cast<unsigned char>(code));
    return out;
}

inline ConversionResult NonsensToText(const LineList& lines) {
    Text text = converter::JoinLines(lines);
    text = RemoveAllByRescanning(text, " ");
    text = RemoveAllByRescanning(text, "\r");
    text = converter::TrimEnds(text);
    Text out;
    for (std::size_t p = 0; p + 1 < text.size(); p += 3)
        out += static_cast<char>(SymbolsToByte(text.substr(p, 3)) & 0xFF);
    return out;
}

// Views of texts that the caller keeps.
inline LineList Views(const std::vector<Text>& texts) {
    return LineList(texts.begin(), texts.end());
}

// `text` with its letters in lower case.
inline Text LowerCase(Text text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char code) { return static_cast<char>(std::tolower(code)); });
    return text;
}

// `text` in lines of `width` codes with a CR between them.
inline Text InLines(std::string_view text, std::size_t width) {
    Text lines;
    for (std::size_t at = 0; at < text.size(); at += width)
        lines += Text(at == 0 ? "" : "\r") + Text(text.substr(at, width));
    return lines;
}

// The lengths that Shapes cuts a text's stretches to, in turn: single codes, a few, and more than
// a vector block, so that stretches end anywhere in a notation's items and blocks.
inline constexpr std::size_t kStretchLengths[] = {1, 2, 5, 33, 0, 3, 70, 130};

// The ways a joined text can reach the engine as lines: as one line with its CRs inside; as views
// into the text itself, cut at its CRs, which the engine reads as one run; and as copies, cut the
// same way, which it reads line by line. And as stretches: one of the whole text, and copies of
// it cut anywhere, empty ones among them, as edits cut a text area's pieces.
struct Shapes {
    explicit Shapes(std::string_view joined) : asOneLine{joined}, oneStretch{{joined}} {
        for (std::size_t from = 0, turn = 0; from < joined.size(); ++turn) {
            const std::size_t length = kStretchLengths[turn % std::size(kStretchLengths)];
            pieces.emplace_back(joined.substr(from, length));
            from += length;
        }
        stretches.views.assign(pieces.begin(), pieces.end());
        std::size_t from = 0;
        for (std::size_t cr; (cr = joined.find('\r', from)) != std::string_view::npos;
             from = cr + 1) {
            inOneBuffer.push_back(joined.substr(from, cr - from));
        }
        inOneBuffer.push_back(joined.substr(from));
        copies.assign(inOneBuffer.begin(), inOneBuffer.end());
        apart = Views(copies);
    }
    Shapes(const Shapes&) = delete;  // the views point into this very object

    LineList asOneLine;
    LineList inOneBuffer;
    std::vector<Text> copies;
    LineList apart;
    converter::Stretches oneStretch;
    std::vector<Text> pieces;
    converter::Stretches stretches;
};

// The line breaks of a text that comes in, as their rule is worded: a CR with an LF right after
// it is one, and so is every other CR and every other LF. Gives where each starts.
inline std::vector<std::size_t> LineBreakStarts(std::string_view codes) {
    std::vector<std::size_t> starts;
    for (std::size_t at = 0; at < codes.size(); ++at) {
        if (codes[at] != '\r' && codes[at] != '\n') continue;
        starts.push_back(at);
        if (codes.substr(at, 2) == "\r\n") ++at;
    }
    return starts;
}

// Where the line after each of those line breaks starts, `first` plus its offset.
inline std::vector<std::size_t> LineStarts(std::string_view codes, std::size_t first) {
    std::vector<std::size_t> starts;
    for (const std::size_t at : LineBreakStarts(codes))
        starts.push_back(first + at + (codes.substr(at, 2) == "\r\n" ? 2 : 1));
    return starts;
}

// Where a writer's starts begin: the start of the text's first code, and the line and the block
// of the cursor that comes in.
struct From {
    std::size_t first;
    std::size_t line;
    std::size_t block;
};

// How the cursor that comes in stands to the first line that a writer puts: in no block, as an
// empty index's, which marks that line; in that line's block, which needs no mark; or in the
// block before it, which does.
enum class Before { kNoBlock, kSameBlock, kBlockBefore };

struct Incoming {
    const char* name;
    std::size_t first;
    std::size_t line;
    Before before;
};

// Past 4 GiB a start's block takes more than 24 bits, and 250 codes before a block ends a text's
// first lines start in the next.
inline constexpr std::size_t kPastFourGiB = (std::size_t{5} << 30) + 250;
inline constexpr Incoming kIncoming[] = {
    {"into an empty index", 10, 0, Before::kNoBlock},
    {"after a line in the first line's block", kPastFourGiB, 1000, Before::kSameBlock},
    {"after a line in the block before", kPastFourGiB, 1000, Before::kBlockBefore},
};

// Where `incoming` puts the starts of a text whose lines start at `starts`; for a text of none,
// the block is taken as where the text starts.
inline From FromFor(const Incoming& incoming, const std::vector<std::size_t>& starts) {
    if (incoming.before == Before::kNoBlock)
        return {incoming.first, incoming.line, converter::kNoBlock};
    const std::size_t firstBlock = (starts.empty() ? incoming.first : starts.front()) / 256;
    return {incoming.first, incoming.line,
            firstBlock - (incoming.before == Before::kBlockBefore ? 1 : 0)};
}

// Line starts as a text area's line index packs them, and where the cursor that put them ends.
struct Packed {
    std::vector<std::uint8_t> places;
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // each mark's line and block
    std::size_t line = 0;
    std::size_t block = 0;

    bool operator==(const Packed&) const = default;
};

inline void PrintTo(const Packed& packed, std::ostream* out) {
    *out << "places";
    for (const std::uint8_t place : packed.places)
        *out << " " << static_cast<unsigned>(place);
    *out << ", marks";
    for (const auto& [line, block] : packed.marks)
        *out << " " << line << ":" << block;
    *out << ", ending at line " << packed.line << " after block " << packed.block;
}

// `starts` packed from line `from.line` on, after a line in block `from.block`, as the packing is
// worded: each start's place, start % 256, and a mark of its line and its block, start / 256,
// wherever that block is not the one of the line before.
inline Packed PackedLiterally(const std::vector<std::size_t>& starts, const From& from) {
    Packed packed{{}, {}, from.line, from.block};
    for (const std::size_t start : starts) {
        packed.places.push_back(static_cast<std::uint8_t>(start % 256));
        if (start / 256 != packed.block) {
            packed.block = start / 256;
            packed.marks.emplace_back(packed.line, packed.block);
        }
        ++packed.line;
    }
    return packed;
}

// What `write(cursor)` puts, the cursor coming in at `from`, in just the room its caller gives
// `lineBreaks` starts in `codes` codes: a place for each, and MostBlockMarks(codes, lineBreaks)
// marks, so that a store past them lands outside, where the sanitizer sees it.
template <typename Write>
Packed PackedBy(std::size_t codes, std::size_t lineBreaks, const From& from, Write write) {
    std::vector<std::uint8_t> places(lineBreaks);
    std::vector<converter::BlockMark> marks(converter::MostBlockMarks(codes, lineBreaks));
    const converter::PackedStarts end =
        write(converter::PackedStarts{places.data(), marks.data(), from.line, from.block});
    Packed packed{{}, {}, end.line, end.block};
    packed.places.assign(places.data(), end.places);
    for (const converter::BlockMark* mark = marks.data(); mark != end.marks; ++mark)
        packed.marks.emplace_back(mark->line, mark->block);
    return packed;
}

// The text with each of those line breaks replaced by one CR.
inline Text FoldedLineBreaks(std::string_view codes) {
    Text folded;
    for (std::size_t at = 0; at < codes.size(); ++at) {
        if (codes.substr(at, 2) == "\r\n") {
            folded += '\r';
            ++at;
        } else {
            folded += codes[at] == '\n' ? '\r' : codes[at];
        }
    }
    return folded;
}

// What the engine's FoldLineBreaksWritingStarts leaves of `codes`, counted in `parts`, in place
// or into a buffer of its own: the folded codes, as many as the parts say, and the starts of
// their lines, to set against FoldedLineBreaks and the literal packing of their LineStarts.
inline std::pair<Text, Packed> FoldedAndIndexed(std::string_view codes,
                                                const converter::LineBreakParts& parts,
                                                const From& from, bool inPlace) {
    Text out = inPlace ? Text(codes) : Text(codes.size(), '?');
    const std::size_t folded = codes.size() - std::min(codes.size(), parts.CrLfPairs());
    const Packed packed =
        PackedBy(folded, parts.LineBreaks(), from, [&](converter::PackedStarts starts) {
            return converter::FoldLineBreaksWritingStarts(codes, out.data(), parts, from.first,
                                                          starts);
        });
    out.resize(folded);
    return {out, packed};
}

// The codes of the parts of a press's folded result, one after another, and the starts that the
// engine's WriteLineStarts puts for them; empty where a part lies outside the buffer or before
// the part before it, or holds an LF or another count of line breaks than it says, so that a
// comparison with FoldedLineBreaks and the literal packing of their LineStarts fails.
inline std::pair<Text, Packed> JoinedAndIndexed(const converter::FoldedResult& result,
                                                const From& from) {
    const converter::FoldedParts& parts = result.parts;
    const std::string_view buffer = result.buffer;
    Text joined;
    std::size_t after = 0;  // where the part before ends
    for (unsigned part = 0; part < parts.Count(); ++part) {
        const auto [at, codes, lineBreaks] = parts[part];
        if (at < after || at > buffer.size() || codes > buffer.size() - at || codes == 0) return {};
        const std::string_view held = buffer.substr(at, codes);
        if (held.find('\n') != std::string_view::npos ||
            static_cast<std::size_t>(std::count(held.begin(), held.end(), '\r')) != lineBreaks)
            return {};
        joined += held;
        after = at + codes;
    }
    if (joined.size() != parts.Codes()) return {};
    return {joined,
            PackedBy(joined.size(), parts.LineBreaks(), from, [&](converter::PackedStarts starts) {
                return converter::WriteLineStarts(buffer.data(), parts, from.first, starts);
            })};
}

// Runs `check(path)` once on each path that this processor has, the scalar one first.
template <typename Check>
void OnEachPath(Check check) {
    using converter::internal::Path;
    converter::internal::UsePath(Path::kScalar);
    check("scalar");
    converter::internal::UsePath(Path::kFastest);
    if (converter::internal::HasVectorKernels()) check("vector");
}

// Runs `check(threads)` with every result cut into that many parts, each written on a thread of
// its own (where it has at least a few dozen codes), then with the machine's own choice (0). With
// 2 and 7 parts, the writers' kernels store even a small result past the cache, as they store a
// large one.
template <typename Check>
void OnEachThreadCount(Check check) {
    for (unsigned threads : {1u, 2u, 3u, 7u, 0u}) {
        converter::internal::UseThreads(threads);
        const bool streamed = threads == 2 || threads == 7;
        converter::internal::UseStreamFrom(streamed ? 0 : converter::internal::kStreamFrom);
        check(threads);
    }
    converter::internal::UseStreamFrom(converter::internal::kStreamFrom);
}

}  // namespace reference

#endif  // CONVERTER_TESTS_REFERENCE_H
