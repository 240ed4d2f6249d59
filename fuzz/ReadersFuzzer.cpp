// Any bytes, cut into lines anywhere and into stretches anywhere, through each reading conversion
// on each path, on one thread and in parts on several: it gives exactly what the literal
// reference gives, into a result with room for just that and a canary past the most a kernel may
// write beyond it.

#include "Cuts.h"
#include "Engine.h"
#include "Reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const auto threads = choices.ConsumeIntegralInRange<unsigned>(2, 9);
    const auto lines = fuzz::ChooseLines(choices);
    fuzz::CheckAsLiteral(choices, converter::BinaryToText, reference::BinaryToText, lines, threads);
    fuzz::CheckAsLiteral(choices, converter::HexToText, reference::HexToText, lines, threads);
    fuzz::CheckAsLiteral(choices, converter::NonsensToText, reference::NonsensToText, lines,
                         threads);
    return 0;
}
