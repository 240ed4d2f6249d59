// Any bytes, line breaks of every kind among them, counted, folded and turned into line starts on
// each path, on one thread and in parts on several, read in turn, the last first: exactly what
// the literal rule gives, into buffers with room for just that.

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

// The starts that `write` leaves in a buffer of just as many starts as there are.
template <typename Start, typename Write>
std::vector<Start> Starts(std::size_t count, Write write) {
    std::vector<Start> starts(count);
    starts.resize(static_cast<std::size_t>(write(starts.data()) - starts.data()));
    return starts;
}

template <typename Start>
void CheckStarts(std::string_view codes, const Text& folded, Start first) {
    const std::vector<Start> expected = reference::LineStarts<Start>(codes, first);
    fuzz::Check(Starts<Start>(expected.size(), [&](Start* starts) {
                    return converter::WriteLineStarts(codes, first, starts);
                }) == expected);
    const converter::LineBreakParts parts(codes);
    const std::vector<Start> ofFolded = reference::LineStarts<Start>(folded, first);
    for (const bool inPlace : {true, false}) {
        std::vector<Start> written;
        const Text out = Folded(codes, inPlace, [&](std::string_view source, char* to) {
            written = Starts<Start>(ofFolded.size(), [&](Start* starts) {
                return converter::FoldLineBreaksWritingStarts(source, to, parts, first, starts);
            });
            return to + folded.size();
        });
        fuzz::Check(out == folded);
        fuzz::Check(written == ofFolded);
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
            CheckStarts<std::uint32_t>(codes, folded, 10);
            CheckStarts<std::uint64_t>(codes, folded, std::uint64_t{5} << 30);
        }
        converter::internal::UseThreads(0);
    });
    converter::internal::RunPartsInTurn(false);
    return 0;
}
