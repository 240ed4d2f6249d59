// Steps shared by the conversion sources and not part of the engine's interface.

#ifndef CONVERTER_INTERNAL_H
#define CONVERTER_INTERNAL_H

#include <string_view>

#include "Engine.h"

namespace converter::internal {

// `text` without the codes 0 to 32 at either end, as a view into it.
std::string_view TrimmedView(std::string_view text);

// RemoveAll(text, " ") and then RemoveAll(text, "\r"), in one pass.
void RemoveSpacesAndCrs(Text& text);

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

}  // namespace converter::internal

#endif  // CONVERTER_INTERNAL_H
