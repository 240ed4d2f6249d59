// The inputs every benchmark uses: random printable text, and that text's own notations.

#ifndef CONVERTER_BENCH_INPUTS_H
#define CONVERTER_BENCH_INPUTS_H

#include <random>

#include "Engine.h"

namespace bench {

inline converter::Text PrintableText(std::size_t size) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> printable(32, 126);
    converter::Text text(size, '\0');
    for (char& code : text)
        code = static_cast<char>(printable(random));
    return text;
}

// `text` as one line, or cut into lines of `width` codes.
inline converter::LineList AsLines(const converter::Text& text, std::size_t width) {
    if (width == 0) return {text};
    converter::LineList lines;
    for (std::size_t at = 0; at < text.size(); at += width)
        lines.push_back(text.substr(at, width));
    return lines;
}

}  // namespace bench

#endif  // CONVERTER_BENCH_INPUTS_H
