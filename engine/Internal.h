// Steps shared by the conversion sources and not part of the engine's interface.

#ifndef CONVERTER_INTERNAL_H
#define CONVERTER_INTERNAL_H

#include <string_view>

#include "Engine.h"

namespace converter::internal {

// `text` without the codes 0 to 32 at either end, as a view into it.
std::string_view TrimmedView(std::string_view text);

// The size of JoinLines(lines).
std::size_t JoinedSize(const LineList& lines);

// Hands `take` each code of JoinLines(lines) that RemoveAll(" ") and RemoveAll("\r") would
// leave, without building either text.
template <typename Take>
void ForEachCodeButSpacesAndCrs(const LineList& lines, Take&& take) {
    for (const Text& line : lines) {
        for (char code : line) {
            if (code != ' ' && code != CR) take(code);
        }
    }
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

}  // namespace converter::internal

#endif  // CONVERTER_INTERNAL_H
