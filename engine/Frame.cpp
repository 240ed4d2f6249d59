// The preparation steps every conversion shares.

#include <algorithm>
#include <cstring>

#include "Engine.h"
#include "Internal.h"

namespace converter {

Text JoinLines(const LineList& lines) {
    return internal::MakeText(internal::JoinedSize(lines), [&](char* out) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i > 0) *out++ = CR;
            out = std::copy(lines[i].begin(), lines[i].end(), out);
        }
    });
}

// The codes written so far never hold the pattern; a pattern can only form at the end of what is
// written, when its last code arrives. Deleting it there is what searching afresh from the left
// would find first, since nothing to its left matches.
void RemoveAll(Text& text, std::string_view pattern) {
    const std::size_t length = pattern.size();
    if (length == 0) return;
    const char last = pattern.back();
    char* const begin = text.data();
    std::size_t written = 0;
    for (char code : text) {
        begin[written++] = code;
        if (code == last && written >= length &&
            std::memcmp(begin + written - length, pattern.data(), length) == 0) {
            written -= length;
        }
    }
    text.resize(written);
}

Text TrimEnds(std::string_view text) {
    const auto first = std::find_if_not(text.begin(), text.end(), internal::IsBlank);
    const auto last =
        std::find_if_not(text.rbegin(), std::make_reverse_iterator(first), internal::IsBlank);
    return Text(first, last.base());
}

namespace internal {

std::size_t JoinedSize(const LineList& lines) {
    if (lines.empty()) return 0;
    std::size_t size = lines.size() - 1;
    for (const Text& line : lines)
        size += line.size();
    return size;
}

}  // namespace internal

}  // namespace converter
