// Any line list through each writing conversion and back through its reader, with the written
// notation cut into lines anywhere, gives the joined text again (trimmed, for the symbol code).

#include "Cuts.h"
#include "Engine.h"

using converter::Text;

namespace {

// A cut between the "0" and the "x" of a prefix keeps the prefix in, by design.
bool SplitsAPrefix(const Text& notation, std::size_t at) {
    return notation[at - 1] == '0' && notation[at] == 'x';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const converter::LineList lines = fuzz::ChooseLines(choices);
    const Text joined = converter::JoinLines(lines);

    const auto binary = converter::TextToBinary(lines);
    fuzz::Check(binary.has_value() == !joined.empty());
    if (binary)
        fuzz::Check(converter::BinaryToText(fuzz::CutIntoLines(choices, *binary)) == joined);

    const Text hex = *converter::TextToHex(lines);
    fuzz::Check(converter::HexToText(fuzz::CutIntoLines(choices, hex, SplitsAPrefix)) == joined);

    const Text symbols = *converter::TextToNonsens(lines);
    fuzz::Check(converter::NonsensToText(fuzz::CutIntoLines(choices, symbols)) ==
                converter::TrimEnds(joined));
    return 0;
}
