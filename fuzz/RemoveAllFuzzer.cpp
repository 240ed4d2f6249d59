// The one-pass RemoveAll against the rule as worded: find the leftmost occurrence, delete it,
// search again from the left.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "Engine.h"

using converter::Text;

namespace {

Text RemoveAllByRescanning(Text text, const Text& pattern) {
    for (auto at = text.find(pattern); at != Text::npos; at = text.find(pattern)) {
        text.erase(at, pattern.size());
    }
    return text;
}

}  // namespace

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
    if (edited != RemoveAllByRescanning(text, pattern)) std::abort();
    return 0;
}
