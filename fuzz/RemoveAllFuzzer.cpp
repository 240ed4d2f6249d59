// The one-pass RemoveAll against the rule as worded: find the leftmost occurrence, delete it,
// search again from the left.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "Engine.h"
#include "Reference.h"

using converter::Text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    // A small alphabet makes patterns occur, and cascade, often.
    const auto alphabetSize = choices.ConsumeIntegralInRange<int>(1, 256);
    auto code = [&] {
        return static_cast<char>(choices.ConsumeIntegral<std::uint8_t>() % alphabetSize);
    };
    Text pattern(choices.ConsumeIntegralInRange<std::size_t>(1, 4), '\0');
    for (char& c : pattern)
        c = code();
    Text text;
    while (choices.remaining_bytes() > 0)
        text.push_back(code());

    Text edited = text;
    converter::RemoveAll(edited, pattern);
    if (edited != reference::RemoveAllByRescanning(text, pattern)) std::abort();
    return 0;
}
