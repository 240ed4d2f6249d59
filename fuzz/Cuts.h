// Cutting fuzz input into the line lists the engine takes, and checking what comes back.

#ifndef CONVERTER_FUZZ_CUTS_H
#define CONVERTER_FUZZ_CUTS_H

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "Engine.h"
#include "Internal.h"
#include "Reference.h"

namespace fuzz {

// Stops the run, so that the fuzzer keeps the input, where a property does not hold.
inline void Check(bool holds) {
    if (!holds) std::abort();
}

// `text` cut into lines at points the fuzzer chooses; a cut is skipped where `keepTogether`
// says the two codes around it belong together.
template <typename KeepTogether>
std::vector<converter::Text> CutIntoLines(FuzzedDataProvider& choices, const converter::Text& text,
                                          KeepTogether keepTogether) {
    std::vector<converter::Text> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool cut = i > 0 && choices.remaining_bytes() > 0 && choices.ConsumeBool();
        if (cut && !keepTogether(text, i)) lines.emplace_back();
        lines.back().push_back(text[i]);
    }
    return lines;
}

inline std::vector<converter::Text> CutIntoLines(FuzzedDataProvider& choices,
                                                 const converter::Text& text) {
    return CutIntoLines(choices, text, [](const converter::Text&, std::size_t) { return false; });
}

// `text` cut into stretches at points the fuzzer chooses, each a text of its own, as edits cut
// a text area's pieces: anywhere, inside a line or an item as well.
inline std::vector<converter::Text> CutIntoStretches(FuzzedDataProvider& choices,
                                                     const converter::Text& text) {
    return CutIntoLines(choices, text);
}

// Stretches that view `pieces`.
inline converter::Stretches StretchesOf(const std::vector<converter::Text>& pieces) {
    return {{pieces.begin(), pieces.end()}};
}

// A text of the fuzzer's choosing, cut into lines at points it chooses.
inline std::vector<converter::Text> ChooseLines(FuzzedDataProvider& choices) {
    return CutIntoLines(choices, choices.ConsumeRandomLengthString());
}

// Checks that `result` holds `expected` with its line breaks folded and counted: its parts, joined,
// are `expected` folded by the literal rule, and index as it does.
inline void CheckFolded(const std::optional<converter::FoldedResult>& result,
                        const converter::ConversionResult& expected) {
    Check(result.has_value() == expected.has_value());
    if (!result) return;
    const converter::Text folded = reference::FoldedLineBreaks(*expected);
    const reference::From from{0, 0, converter::kNoBlock};
    const auto [joined, packed] = reference::JoinedAndIndexed(*result, from);
    Check(joined == folded);
    Check(result->parts.LineBreaks() == packed.places.size());
    Check(packed == reference::PackedLiterally(reference::LineStarts(folded, 0), from));
}

// Checks that the reader `convert` gives what `literal` gives for `lines`, on each path, with the
// lines as texts of their own and as views into their joined text, and with that text as the
// stretches the fuzzer cuts it into, read on one thread and cut into `threads` parts, read in
// turn, the last first (see RunPartsInTurn), and read folding its line breaks. Each result is made
// with room for just its own codes, and a canary after the most that a kernel may write past them.
inline void CheckAsLiteral(FuzzedDataProvider& choices, converter::Conversion convert,
                           converter::Conversion literal, const std::vector<converter::Text>& lines,
                           unsigned threads) {
    const converter::LineList apart = reference::Views(lines);
    const converter::Text joined = converter::JoinLines(apart);
    const reference::Shapes shapes(joined);
    const auto pieces = CutIntoStretches(choices, joined);
    const converter::Stretches stretches = StretchesOf(pieces);
    const converter::ConversionResult expected = literal(apart);
    converter::internal::GuardResults(expected ? expected->size() : 0);
    converter::internal::RunPartsInTurn(true);
    reference::OnEachPath([&](const char*) {
        for (unsigned parts : {1u, threads}) {
            converter::internal::UseThreads(parts);
            Check(convert(apart) == expected);
            Check(convert(shapes.inOneBuffer) == expected);
            Check(converter::Convert(convert, stretches) == expected);
            CheckFolded(converter::ConvertFoldingLineBreaks(convert, stretches), expected);
        }
        converter::internal::UseThreads(0);
    });
    converter::internal::RunPartsInTurn(false);
    converter::internal::GuardResults(converter::internal::kUnguarded);
}

// Checks that the writer `convert` gives what `literal` gives for `lines` on each path, with the
// lines as given, as views into their joined text and as the stretches `pieces` of it, its result
// written on one thread and cut into `threads` parts, written in turn, the last first, and stored
// past the cache.
inline void CheckWriterAsLiteral(converter::Conversion convert, converter::Conversion literal,
                                 const converter::LineList& lines,
                                 const std::vector<converter::Text>& pieces, unsigned threads) {
    const converter::Text joined = converter::JoinLines(lines);
    const reference::Shapes shapes(joined);
    const converter::Stretches stretches = StretchesOf(pieces);
    const converter::ConversionResult expected = literal(lines);
    converter::internal::RunPartsInTurn(true);
    reference::OnEachPath([&](const char*) {
        for (unsigned parts : {1u, threads}) {
            converter::internal::UseThreads(parts);
            // Many parts store past the cache, as the kernels store a large result.
            converter::internal::UseStreamFrom(parts > 1 ? 0 : converter::internal::kStreamFrom);
            Check(convert(lines) == expected);
            Check(convert(shapes.inOneBuffer) == expected);
            Check(converter::Convert(convert, stretches) == expected);
        }
        converter::internal::UseThreads(0);
        converter::internal::UseStreamFrom(converter::internal::kStreamFrom);
    });
    converter::internal::RunPartsInTurn(false);
}

}  // namespace fuzz

#endif  // CONVERTER_FUZZ_CUTS_H
