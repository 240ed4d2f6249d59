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

// RemoveAll(" "), RemoveAll("0x") and RemoveAll(CR), in that order, in one pass. While prefixes
// are removed a CR still stands between the codes on its two sides, so only the codes written
// since the last CR can form one; the CR itself is left out.
void RemoveSeparators(Text& text) {
    char* const begin = text.data();
    std::size_t written = 0;
    std::size_t lineStart = 0;
    for (char code : text) {
        if (code == ' ') continue;
        if (code == CR) {
            lineStart = written;
        } else if (code == 'x' && written > lineStart && begin[written - 1] == '0') {
            --written;
        } else {
            begin[written++] = code;
        }
    }
    text.resize(written);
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
    Text digits = JoinLines(lines);
    RemoveSeparators(digits);
    return internal::MakeText(digits.size() / 2, [&](char* out) {
        for (std::size_t at = 0; at + 1 < digits.size(); at += 2) {
            *out++ = static_cast<char>(HexToByte(std::string_view(digits).substr(at, 2)));
        }
    });
}

}  // namespace converter
