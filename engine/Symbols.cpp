// The symbol code: three symbols a code, the symbols of its octal digits.

#include <algorithm>
#include <array>
#include <cstring>

#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kGroup = 3;
constexpr int kNotASymbol = -1;
constexpr char kBlank = '\t';

constexpr std::array<int, 256> kSymbolValues = [] {
    std::array<int, 256> values{};
    values.fill(kNotASymbol);
    for (int digit = 0; digit < 8; ++digit) {
        values[static_cast<unsigned char>(SymbolDigits[digit])] = digit;
    }
    return values;
}();

// Each code's group, written by ByteToSymbols once.
const internal::ItemTable<kGroup>& Groups() {
    static const auto groups = internal::TableOf<kGroup>(ByteToSymbols);
    return groups;
}

// How many codes of JoinLines(lines) stand before its first code above 32: all, if none is.
std::size_t LeadingBlanks(const LineList& lines) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) ++count;  // the CR between two lines
        const auto first = std::find_if_not(lines[i].begin(), lines[i].end(), internal::IsBlank);
        count += first - lines[i].begin();
        if (first != lines[i].end()) return count;
    }
    return count;
}

// How many codes of JoinLines(lines) stand after its last code above 32.
std::size_t TrailingBlanks(const LineList& lines) {
    std::size_t count = 0;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (i + 1 < lines.size()) ++count;  // the CR between two lines
        const auto last = std::find_if_not(lines[i].rbegin(), lines[i].rend(), internal::IsBlank);
        count += last - lines[i].rbegin();
        if (last != lines[i].rend()) return count;
    }
    return count;
}

}  // namespace

Text IntToOct(std::uint32_t value) {
    Text digits;
    do {
        digits.push_back(static_cast<char>('0' + (value & 7)));
        value >>= 3;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::int32_t OctToInt(std::string_view digits) {
    std::uint32_t value = 0;
    for (char digit : digits)
        value = value * 8 + static_cast<std::uint32_t>(digit - '0');
    return static_cast<std::int32_t>(value);
}

Text ByteToSymbols(unsigned char code) {
    Text group(kGroup, SymbolDigits[0]);
    const Text digits = IntToOct(code);
    std::transform(digits.begin(), digits.end(), group.end() - std::ssize(digits),
                   [](char digit) { return SymbolDigits[digit - '0']; });
    return group;
}

// The digits are read as OctToInt reads them, most significant first, without building the
// digit text.
std::int32_t SymbolsToByte(std::string_view group) {
    std::int32_t value = 0;
    for (char code : group.substr(0, kGroup)) {
        const int digit = kSymbolValues[static_cast<unsigned char>(code)];
        if (digit != kNotASymbol) value = value * 8 + digit;
    }
    return value;
}

ConversionResult TextToNonsens(const LineList& lines) {
    const std::size_t size = internal::JoinedSize(lines);
    const std::size_t lead = LeadingBlanks(lines);
    if (lead == size) return Text();
    const std::size_t kept = size - lead - TrailingBlanks(lines);
    const auto& groups = Groups();
    return internal::MakeText(kept * kGroup, [&](char* out) {
        std::size_t at = 0;
        internal::ForEachJoinedCode(lines, [&](char code) {
            // Before the kept stretch the unsigned difference wraps around, so one test serves
            // both ends.
            if (at++ - lead >= kept) return;
            std::memcpy(out, groups[static_cast<unsigned char>(code)].data(), kGroup);
            out += kGroup;
        });
    });
}

// Codes 0 to 32 are never symbols, so a blank inside the text only holds a place in its group.
// Blanks are therefore counted rather than kept, dropped at the start, and held back until a
// later code shows that they are not at the end.
ConversionResult NonsensToText(const LineList& lines) {
    return internal::MakeTextUpTo(internal::JoinedSize(lines) / kGroup + 1, [&](char* const begin) {
        char* out = begin;
        auto groups = internal::GroupsOf<kGroup>([&](std::string_view group) {
            *out++ = static_cast<char>(SymbolsToByte(group) & 0xFF);
        });
        bool started = false;
        std::size_t heldBlanks = 0;
        for (const Text& line : lines) {
            const char* next = line.data();
            const char* const end = next + line.size();
            while (next != end) {
                if (started && heldBlanks == 0 && groups.AddWhole(next, end, internal::IsBlank))
                    continue;
                const char code = *next++;
                if (internal::IsSpaceOrCr(code)) continue;
                if (internal::IsBlank(code)) {
                    heldBlanks += started;
                    continue;
                }
                started = true;
                for (; heldBlanks > 0; --heldBlanks)
                    groups.Add(kBlank);
                groups.Add(code);
            }
        }
        groups.Finish(2);
        return static_cast<std::size_t>(out - begin);
    });
}

}  // namespace converter
