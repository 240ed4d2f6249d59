// The six conversions composed slowly and literally from the shared steps and the per-item
// helpers, exactly as their rules are worded: the tests and fuzzers hold the engine's fast code to
// these, code for code, on both of its paths and on any number of threads.

#ifndef CONVERTER_TESTS_REFERENCE_H
#define CONVERTER_TESTS_REFERENCE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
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
template <typename Start>
std::vector<Start> LineStarts(std::string_view codes, Start first) {
    std::vector<Start> starts;
    for (const std::size_t at : LineBreakStarts(codes))
        starts.push_back(static_cast<Start>(first + at + (codes.substr(at, 2) == "\r\n" ? 2 : 1)));
    return starts;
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
// their lines from `first` on, to set against FoldedLineBreaks and LineStarts.
template <typename Start>
std::pair<Text, std::vector<Start>> FoldedAndIndexed(std::string_view codes,
                                                     const converter::LineBreakParts& parts,
                                                     Start first, bool inPlace) {
    Text out = inPlace ? Text(codes) : Text(codes.size(), '?');
    std::vector<Start> starts(codes.size() + 1, Start{7});
    starts.resize(static_cast<std::size_t>(
        converter::FoldLineBreaksWritingStarts(codes, out.data(), parts, first, starts.data()) -
        starts.data()));
    out.resize(codes.size() - std::min(codes.size(), parts.CrLfPairs()));
    return {out, starts};
}

// The codes of the parts of a press's folded result, one after another, and the starts that the
// engine's WriteLineStarts writes for them from `first` on; empty where a part lies outside the
// buffer or before the part before it, or holds an LF or another count of line breaks than it
// says, so that a comparison with FoldedLineBreaks and LineStarts fails.
template <typename Start>
std::pair<Text, std::vector<Start>> JoinedAndIndexed(const converter::FoldedResult& result,
                                                     Start first) {
    const converter::FoldedParts& parts = result.parts;
    const std::string_view buffer = result.buffer;
    Text joined;
    std::size_t after = 0;  // where the part before ends
    for (unsigned part = 0; part < parts.Count(); ++part) {
        const auto [from, codes, lineBreaks] = parts[part];
        if (from < after || from > buffer.size() || codes > buffer.size() - from || codes == 0)
            return {};
        const std::string_view held = buffer.substr(from, codes);
        if (held.find('\n') != std::string_view::npos ||
            static_cast<std::size_t>(std::count(held.begin(), held.end(), '\r')) != lineBreaks)
            return {};
        joined += held;
        after = from + codes;
    }
    if (joined.size() != parts.Codes()) return {};
    std::vector<Start> starts(joined.size() + 1, Start{7});
    starts.resize(static_cast<std::size_t>(
        converter::WriteLineStarts(buffer.data(), parts, first, starts.data()) - starts.data()));
    return {joined, starts};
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
