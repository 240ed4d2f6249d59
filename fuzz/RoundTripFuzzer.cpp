// Any line list through each writing conversion and back through its reader, with the written
// notation cut into lines anywhere, and each text also as stretches cut anywhere: each conversion
// gives what the literal reference gives, on each path, each writer on one thread and on as many
// as the fuzzer chooses, and reading back gives the joined text again (trimmed, for the symbol
// code).

#include "Cuts.h"
#include "Engine.h"
#include "Reference.h"

using converter::Text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const auto threads = choices.ConsumeIntegralInRange<unsigned>(2, 9);
    const auto texts = fuzz::ChooseLines(choices);
    const converter::LineList lines = reference::Views(texts);
    const Text joined = converter::JoinLines(lines);
    const auto pieces = fuzz::CutIntoStretches(choices, joined);

    fuzz::CheckWriterAsLiteral(converter::TextToBinary, reference::TextToBinary, lines, pieces,
                               threads);
    fuzz::CheckWriterAsLiteral(converter::TextToHex, reference::TextToHex, lines, pieces, threads);
    fuzz::CheckWriterAsLiteral(converter::TextToNonsens, reference::TextToNonsens, lines, pieces,
                               threads);

    const auto binary = converter::TextToBinary(lines);
    if (binary) {
        const auto notation = fuzz::CutIntoLines(choices, *binary);
        fuzz::CheckAsLiteral(choices, converter::BinaryToText, reference::BinaryToText, notation,
                             threads);
        fuzz::Check(converter::BinaryToText(reference::Views(notation)) == joined);
    }

    const Text hex = *converter::TextToHex(lines);
    const auto hexLines =
        fuzz::CutIntoLines(choices, hex, [](const Text& notation, std::size_t at) {
            return reference::SplitsAPrefix(notation, at);
        });
    fuzz::CheckAsLiteral(choices, converter::HexToText, reference::HexToText, hexLines, threads);
    fuzz::Check(converter::HexToText(reference::Views(hexLines)) == joined);

    const Text symbols = *converter::TextToNonsens(lines);
    const auto symbolLines = fuzz::CutIntoLines(choices, symbols);
    fuzz::CheckAsLiteral(choices, converter::NonsensToText, reference::NonsensToText, symbolLines,
                         threads);
    fuzz::Check(converter::NonsensToText(reference::Views(symbolLines)) ==
                converter::TrimEnds(joined));
    return 0;
}
