// Steps shared by the conversion sources and not part of the engine's interface.

#ifndef CONVERTER_INTERNAL_H
#define CONVERTER_INTERNAL_H

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "Engine.h"

namespace converter::internal {

// The codes that TrimEnds removes at the ends of a text: 0 to 32.
inline bool IsBlank(char code) { return static_cast<unsigned char>(code) <= 32; }

// The size of JoinLines(lines).
std::size_t JoinedSize(const LineList& lines);

// A text of `size` codes that `fill` writes through the pointer it is given, in one allocation
// and without first clearing it.
template <typename Fill>
Text MakeText(std::size_t size, Fill fill) {
    Text text;
    text.resize_and_overwrite(size, [&](char* out, std::size_t) {
        fill(out);
        return size;
    });
    return text;
}

// A text of at most `capacity` codes, as many as `fill` says it wrote through the pointer it is
// given; what it leaves unwritten is never touched.
template <typename Fill>
Text MakeTextUpTo(std::size_t capacity, Fill fill) {
    Text text;
    text.resize_and_overwrite(capacity, [&](char* out, std::size_t) { return fill(out); });
    return text;
}

// Hands `take` each code of JoinLines(lines), without building it.
template <typename Take>
void ForEachJoinedCode(const LineList& lines, Take&& take) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) take(CR);
        for (char code : lines[i])
            take(code);
    }
}

// The item that stands for each code in a notation of fixed-width items.
template <std::size_t width>
using ItemTable = std::array<std::array<char, width>, 256>;

// The items that `write` gives for the codes 0 to 255, each `width` codes long.
template <std::size_t width, typename Write>
ItemTable<width> TableOf(Write write) {
    ItemTable<width> table;
    for (int code = 0; code < 256; ++code) {
        const Text item = write(static_cast<unsigned char>(code));
        std::copy_n(item.begin(), width, table[code].begin());
    }
    return table;
}

// Every code of JoinLines(lines) as its item, the items separated by one space.
//   JoinItems({"Hi"}, hexItems) == "0x48 0x69"
template <std::size_t width>
Text JoinItems(const LineList& lines, const ItemTable<width>& items) {
    const std::size_t codes = JoinedSize(lines);
    return MakeTextUpTo(codes * (width + 1), [&](char* out) {
        ForEachJoinedCode(lines, [&](char code) {
            std::memcpy(out, items[static_cast<unsigned char>(code)].data(), width);
            out[width] = ' ';
            out += width + 1;
        });
        return codes == 0 ? 0 : codes * (width + 1) - 1;  // less the space after the last item
    });
}

// Cuts the codes it is given into groups of `size` and hands each group to `take`.
template <std::size_t size, typename Take>
class Groups {
public:
    explicit Groups(Take take) : take_(take) {}

    void Add(char code) {
        group_[filled_++] = code;
        if (filled_ == size) {
            take_(std::string_view(group_, size));
            filled_ = 0;
        }
    }

    // Takes the group at the front of [next, end) where it stands, when nothing is pending and
    // none of its codes is one that `stops` a whole group (a space or CR, say), which is how a
    // notation usually comes; says whether it did.
    template <typename Stops>
    bool AddWhole(const char*& next, const char* end, Stops stops) {
        if (filled_ != 0 || end - next < static_cast<std::ptrdiff_t>(size)) return false;
        for (std::size_t i = 0; i < size; ++i) {
            if (stops(next[i])) return false;
        }
        take_(std::string_view(next, size));
        next += size;
        return true;
    }

    // Hands on the last, shorter group too, if it holds at least `shortest` codes.
    void Finish(std::size_t shortest) {
        if (filled_ > 0 && filled_ >= shortest) take_(std::string_view(group_, filled_));
    }

private:
    Take take_;
    char group_[size];
    std::size_t filled_ = 0;
};

template <std::size_t size, typename Take>
Groups<size, Take> GroupsOf(Take take) {
    return Groups<size, Take>(take);
}

inline bool IsSpaceOrCr(char code) { return code == ' ' || code == CR; }

// Hands `groups` the codes of JoinLines(lines) that RemoveAll(" ") and RemoveAll("\r") would
// leave, a whole group at a time where one stands in a line.
template <typename Groups>
void GroupCodesButSpacesAndCrs(const LineList& lines, Groups& groups) {
    for (const Text& line : lines) {
        const char* next = line.data();
        const char* const end = next + line.size();
        while (next != end) {
            if (groups.AddWhole(next, end, IsSpaceOrCr)) continue;
            const char code = *next++;
            if (!IsSpaceOrCr(code)) groups.Add(code);
        }
    }
}

}  // namespace converter::internal

#endif  // CONVERTER_INTERNAL_H
