// The binary notation: "01000001 01000010".

#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kGroup = 8;

// Each code's group, written by ByteToBin once, so that the conversion copies instead of
// computing digits.
const internal::ItemTable<kGroup>& Groups() {
    static const auto groups = internal::TableOf<kGroup>(ByteToBin);
    return groups;
}

}  // namespace

Text ByteToBin(unsigned char code) {
    Text group(kGroup, '0');
    for (std::size_t i = 0; i < kGroup; ++i) {
        if (code & (0x80 >> i)) group[i] = '1';
    }
    return group;
}

unsigned char BinToByte(std::string_view group) {
    unsigned value = 0;
    for (std::size_t i = 0; i < kGroup; ++i) {
        value = (value << 1) | (i < group.size() && group[i] == '1');
    }
    return static_cast<unsigned char>(value);
}

ConversionResult TextToBinary(const LineList& lines) {
    if (internal::JoinedSize(lines) == 0) return std::nullopt;
    return internal::JoinItems(lines, Groups());
}

ConversionResult BinaryToText(const LineList& lines) {
    const std::size_t most = (internal::JoinedSize(lines) + kGroup - 1) / kGroup;
    return internal::MakeTextUpTo(most, [&](char* const begin) {
        char* out = begin;
        auto groups = internal::GroupsOf<kGroup>(
            [&](std::string_view group) { *out++ = static_cast<char>(BinToByte(group)); });
        internal::GroupCodesButSpacesAndCrs(lines, groups);
        groups.Finish(1);
        return static_cast<std::size_t>(out - begin);
    });
}

}  // namespace converter
