// Any bytes, cut into lines anywhere, through each reading conversion: it never fails, and its
// result has exactly one code per group of the prepared text.

#include "Cuts.h"
#include "Engine.h"

using converter::Text;

namespace {

// The prepared text, by the preparation steps themselves.
Text Prepared(const converter::LineList& lines, std::initializer_list<std::string_view> patterns,
              bool trim) {
    Text text = converter::JoinLines(lines);
    for (std::string_view pattern : patterns)
        converter::RemoveAll(text, pattern);
    return trim ? converter::TrimEnds(text) : text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider choices(data, size);
    const converter::LineList lines = fuzz::ChooseLines(choices);

    const auto binary = converter::BinaryToText(lines);
    const std::size_t bits = Prepared(lines, {" ", "\r"}, false).size();
    fuzz::Check(binary && binary->size() == (bits + 7) / 8);

    const auto hex = converter::HexToText(lines);
    const Text digits = Prepared(lines, {" ", "0x", "\r"}, false);
    fuzz::Check(hex && hex->size() == digits.size() / 2);
    for (std::size_t i = 0; i < hex->size(); ++i) {
        fuzz::Check(static_cast<unsigned char>((*hex)[i]) ==
                    converter::HexToByte(digits.substr(2 * i, 2)));
    }

    const auto symbols = converter::NonsensToText(lines);
    const std::size_t length = Prepared(lines, {" ", "\r"}, true).size();
    fuzz::Check(symbols && symbols->size() == length / 3 + (length % 3 == 2));
    return 0;
}
