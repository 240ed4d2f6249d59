// Any bytes, line breaks of every kind among them, counted, folded and turned into packed line
// starts on each path, on one thread and in parts on several, read in turn, the last first:
// exactly what the literal rule gives, into buffers with room for just what a caller gives.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "Cuts.h"
#include "Engine.h"
#include "Internal.h"
#include "Reference.h"

namespace {

using converter::Text;

// The codes `write` leaves in a buffer of just `codes.size()` codes, given the codes in place or
// apart: any code stored past what it gives lands outside it, where the sanitizer sees it.
template <typename Write>
Text Folded(std::string_view codes, bool inPlace, Write write) {
    // At least one code, so that an empty text has a buffer to point at.
    const auto buffer = std::make_unique<char[]>(std::max<std::size_t>(codes.size(), 1));
    std::string_view source = codes;
    if (inPlace) {
        std::copy(codes.begin(), codes.end(), buffer.get());
        source = std::string_view(buffer.get(), codes.size());
    }
    const char* const end = write(source, buffer.get());
    return Text(buffer.get(), static_cast<std::size_t>(end - buffer.get()));
}

// The starts that WriteLineStarts and FoldLineBreaksWritingStarts put, from each cursor that may
// come in, into just the room their callers give them: the literal packing of the literal starts.
void CheckStarts(std::string_view codes, const Text& folded) {
    const converter::LineBreakParts parts(codes);
    for (const reference::Incoming& incoming : reference::kIncoming) {
        const std::vector<std::size_t> starts = reference::LineStarts(codes, incoming.first);
        const reference::From from = reference::FromFor(incoming, starts);
        fuzz::Check(reference::PackedBy(
                        codes.size(), starts.size(), from, [&](converter::PackedStarts cursor) {
                            return converter::WriteLineStarts(codes, from.first, cursor);
                        }) == reference::PackedLiterally(starts, from));
        const std::vector<std::size_t> ofFolded = reference::LineStarts(folded, incoming.first);
        const reference::From fromFolded = reference::FromFor(incoming, ofFolded);
        for (const bool inPlace : {true, false}) {
            reference::Packed packed;
            const Text out = Folded(codes, inPlace, [&](std::string_view source, char* to) {
                packed = reference::PackedBy(folded.size(), ofFolded.size(), fromFolded,
                                             [&](converter::PackedStarts cursor) {
                                                 return converter::FoldLineBreaksWritingStarts(
                                                     source, to, parts, fromFolded.first, cursor);
                                             });
                return to + folded.size();
            });
            fuzz::Check(out == folded);
            fuzz::Check(packed == reference::PackedLiterally(ofFolded, fromFolded));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const auto threads = choices.ConsumeIntegralInRange<unsigned>(2, 9);
    const Text codes = choices.ConsumeRemainingBytesAsString();
    const Text folded = reference::FoldedLineBreaks(codes);
    const std::size_t lineBreaks = reference::LineBreakStarts(codes).size();
    converter::internal::RunPartsInTurn(true);
    reference::OnEachPath([&](const char*) {
        for (unsigned parts : {1u, threads}) {
            converter::internal::UseThreads(parts);
            fuzz::Check(converter::CountLineBreaks(codes) == lineBreaks);
            const converter::LineBreakParts counted(codes);
            fuzz::Check(counted.LineBreaks() == lineBreaks);
            fuzz::Check(counted.CrLfPairs() == codes.size() - folded.size());
            for (const bool inPlace : {true, false}) {
                fuzz::Check(Folded(codes, inPlace, [](std::string_view source, char* out) {
                                return converter::FoldLineBreaks(source, out);
                            }) == folded);
            }
            CheckStarts(codes, folded);
        }
        converter::internal::UseThreads(0);
    });
    converter::internal::RunPartsInTurn(false);
    return 0;
}
