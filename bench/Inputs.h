// The inputs every benchmark uses: random printable text, and that text's own notations.

#ifndef CONVERTER_BENCH_INPUTS_H
#define CONVERTER_BENCH_INPUTS_H

#include <random>
#include <vector>

#include "Engine.h"

namespace bench {

// Each conversion by its name, and for a reading one the writer of the notation it reads.
struct Entry {
    const char* name;
    converter::Conversion convert;
    converter::Conversion
        writeInput;  // makes the notation a reading conversion reads; null for writers
};

inline constexpr Entry kEntries[] = {
    {"TextToBinary", converter::TextToBinary, nullptr},
    {"BinaryToText", converter::BinaryToText, converter::TextToBinary},
    {"TextToHex", converter::TextToHex, nullptr},
    {"HexToText", converter::HexToText, converter::TextToHex},
    {"TextToNonsens", converter::TextToNonsens, nullptr},
    {"NonsensToText", converter::NonsensToText, converter::TextToNonsens},
};

inline converter::Text PrintableText(std::size_t size) {
    std::mt19937 random(42);
    std::uniform_int_distribution<int> printable(32, 126);
    converter::Text text(size, '\0');
    for (char& code : text)
        code = static_cast<char>(printable(random));
    return text;
}

// `text` as one line, or cut into lines of `width` codes.
inline std::vector<converter::Text> AsLines(const converter::Text& text, std::size_t width) {
    if (width == 0) return {text};
    std::vector<converter::Text> lines;
    for (std::size_t at = 0; at < text.size(); at += width)
        lines.push_back(text.substr(at, width));
    return lines;
}

// `text` as one line, or cut into lines of `width` codes that are views into one buffer with one
// CR between neighbours, as the window hands its lines to the engine.
class LinesInOneBuffer {
public:
    LinesInOneBuffer(const converter::Text& text, std::size_t width) {
        if (width == 0) {
            buffer_ = text;
            lines_ = {buffer_};
            return;
        }
        for (std::size_t at = 0; at < text.size(); at += width) {
            if (at > 0) buffer_ += converter::CR;
            buffer_.append(text, at, width);
        }
        for (std::size_t at = 0; at < buffer_.size(); at += width + 1)
            lines_.push_back(std::string_view(buffer_).substr(at, width));
    }
    LinesInOneBuffer(const LinesInOneBuffer&) = delete;  // the views point into this very object

    const converter::LineList& Lines() const { return lines_; }

private:
    converter::Text buffer_;
    converter::LineList lines_;
};

}  // namespace bench

#endif  // CONVERTER_BENCH_INPUTS_H
