// The hexadecimal notation: "0x41 0x42".

#include <array>
#include <cstring>

#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kItem = 4;  // "0x41"

// The value of each code as a hexadecimal digit of either case, 0 for any other code.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    for (unsigned char k = 0; k < 16; ++k) {
        const char digit = HexDigits[k];
        values[static_cast<unsigned char>(digit)] = k;
        if (digit >= 'A') values[static_cast<unsigned char>(digit - 'A' + 'a')] = k;
    }
    return values;
}();

constexpr std::array<std::array<char, kItem>, 256> kItems = [] {
    std::array<std::array<char, kItem>, 256> items{};
    for (int code = 0; code < 256; ++code) {
        items[code] = {'0', 'x', HexDigits[code >> 4], HexDigits[code & 15]};
    }
    return items;
}();

// Hands `take` each code of JoinLines(lines) that RemoveAll(" "), RemoveAll("0x") and
// RemoveAll(CR), in that order, would leave, without building any of those texts. Only a run of
// "0"s since the last CR or other code can still lose its last "0" to an "x", so those are held
// back until that is settled; a CR, between lines or inside one, settles them.
template <typename Take>
void ForEachHexDigit(const LineList& lines, Take&& take) {
    for (const Text& line : lines) {
        std::size_t heldZeros = 0;
        for (char code : line) {
            if (code == ' ') continue;
            if (code == 'x' && heldZeros > 0) {
                --heldZeros;
                continue;
            }
            if (code == '0') {
                ++heldZeros;
                continue;
            }
            for (; heldZeros > 0; --heldZeros)
                take('0');
            if (code != CR) take(code);
        }
        for (; heldZeros > 0; --heldZeros)
            take('0');
    }
}

}  // namespace

unsigned char HexToByte(std::string_view pair) {
    return static_cast<unsigned char>(kDigitValues[static_cast<unsigned char>(pair[0])] * 16 +
                                      kDigitValues[static_cast<unsigned char>(pair[1])]);
}

ConversionResult TextToHex(const LineList& lines) {
    const Text joined = JoinLines(lines);
    if (joined.empty()) return Text();
    return internal::MakeText(joined.size() * (kItem + 1) - 1, [&](char* out) {
        for (std::size_t i = 0; i < joined.size(); ++i) {
            if (i > 0) *out++ = ' ';
            std::memcpy(out, kItems[static_cast<unsigned char>(joined[i])].data(), kItem);
            out += kItem;
        }
    });
}

ConversionResult HexToText(const LineList& lines) {
    return internal::MakeTextUpTo(internal::JoinedSize(lines) / 2, [&](char* const begin) {
        char* out = begin;
        auto pairs = internal::GroupsOf<2>(
            [&](std::string_view pair) { *out++ = static_cast<char>(HexToByte(pair)); });
        ForEachHexDigit(lines, [&](char code) { pairs.Add(code); });
        return static_cast<std::size_t>(out - begin);
    });
}

}  // namespace converter
