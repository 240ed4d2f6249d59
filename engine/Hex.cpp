// The hexadecimal notation: "0x41 0x42".

#include <array>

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

constexpr internal::ItemTable<kItem> kItems = [] {
    internal::ItemTable<kItem> items{};
    for (int code = 0; code < 256; ++code) {
        items[code] = {'0', 'x', HexDigits[code >> 4], HexDigits[code & 15]};
    }
    return items;
}();

bool StopsAWholePair(char code) { return code == ' ' || code == CR || code == '0' || code == 'x'; }

// Hands `pairs` each code of JoinLines(lines) that RemoveAll(" "), RemoveAll("0x") and
// RemoveAll(CR), in that order, would leave, without building any of those texts. Only a run of
// "0"s since the last CR or other code can still lose its last "0" to an "x", so those are held
// back until that is settled; a CR, between lines or inside one, settles them. With no "0" held,
// a pair without blanks, "0"s or "x"s passes as it stands.
template <typename Pairs>
void GroupHexDigits(const LineList& lines, Pairs& pairs) {
    for (const Text& line : lines) {
        std::size_t heldZeros = 0;
        const char* next = line.data();
        const char* const end = next + line.size();
        while (next != end) {
            if (heldZeros == 0 && end - next >= 2 && next[0] == '0' && next[1] == 'x') {
                next += 2;  // a prefix with nothing held goes at once
                continue;
            }
            if (heldZeros == 0 && pairs.AddWhole(next, end, StopsAWholePair)) continue;
            const char code = *next++;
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
                pairs.Add('0');
            if (code != CR) pairs.Add(code);
        }
        for (; heldZeros > 0; --heldZeros)
            pairs.Add('0');
    }
}

}  // namespace

unsigned char HexToByte(std::string_view pair) {
    return static_cast<unsigned char>(kDigitValues[static_cast<unsigned char>(pair[0])] * 16 +
                                      kDigitValues[static_cast<unsigned char>(pair[1])]);
}

ConversionResult TextToHex(const LineList& lines) { return internal::JoinItems(lines, kItems); }

ConversionResult HexToText(const LineList& lines) {
    return internal::MakeTextUpTo(internal::JoinedSize(lines) / 2, [&](char* const begin) {
        char* out = begin;
        auto pairs = internal::GroupsOf<2>(
            [&](std::string_view pair) { *out++ = static_cast<char>(HexToByte(pair)); });
        GroupHexDigits(lines, pairs);
        return static_cast<std::size_t>(out - begin);
    });
}

}  // namespace converter
