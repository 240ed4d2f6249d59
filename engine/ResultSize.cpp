// The size of each conversion's result, from the size of the joined text alone but for the
// symbol writer, which also needs how much TrimEnds keeps.

#include <algorithm>

#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

// A writer's items: "01000001", "0x41", each followed by a space but the last.
constexpr std::size_t kBinaryItemSpan = 9;
constexpr std::size_t kHexItemSpan = 5;
constexpr std::size_t kSymbolGroup = 3;

std::size_t SpacedItems(std::size_t codes, std::size_t itemSpan) {
    return codes == 0 ? 0 : codes * itemSpan - 1;
}

// How many codes of JoinLines(lines) TrimEnds keeps: from the first code above 32 to the last.
std::size_t TrimmedSize(const LineList& lines) {
    const auto kept = [](char code) { return !internal::IsBlank(code); };
    std::size_t lineStart = 0;  // in the joined text
    std::optional<std::size_t> first;
    std::size_t end = 0;
    for (std::string_view line : lines) {
        const auto front = std::find_if(line.begin(), line.end(), kept);
        if (front != line.end()) {
            if (!first) first = lineStart + static_cast<std::size_t>(front - line.begin());
            const auto back = std::find_if(line.rbegin(), line.rend(), kept);
            end = lineStart + static_cast<std::size_t>(line.rend() - back);
        }
        lineStart += line.size() + 1;
    }
    return first ? end - *first : 0;
}

}  // namespace

std::size_t TextToBinarySize(const LineList& lines) {
    return SpacedItems(internal::JoinedSize(lines), kBinaryItemSpan);
}

// A group of eight codes, the last one perhaps shorter, once spaces and CRs are gone.
std::size_t BinaryToTextSize(const LineList& lines) {
    return (internal::JoinedSize(lines) + 7) / 8;
}

std::size_t TextToHexSize(const LineList& lines) {
    return SpacedItems(internal::JoinedSize(lines), kHexItemSpan);
}

// A pair of codes, once spaces, prefixes and CRs are gone; an odd last code is dropped.
std::size_t HexToTextSize(const LineList& lines) { return internal::JoinedSize(lines) / 2; }

std::size_t TextToNonsensSize(const LineList& lines) { return TrimmedSize(lines) * kSymbolGroup; }

// A group of three codes, and a last one of two; a single code left over is dropped.
std::size_t NonsensToTextSize(const LineList& lines) {
    return (internal::JoinedSize(lines) + 1) / kSymbolGroup;
}

}  // namespace converter
