// What a text area holds: its 8-bit codes in a gap buffer, every line break stored as one CR, and
// the offsets where its lines start.
//
// Offsets count codes from 0 and never see the gap. Line i runs from LineStart(i) to LineEnd(i),
// the CR that ends it or the end of the text; a text of n CRs has n + 1 lines, the last one empty
// when the text ends in a line break. Edits near one another are cheap however big the text is:
// the gap follows the edits, and only the line starts after an edit move.
//
// Every operation that allocates either succeeds or throws std::bad_alloc with the buffer as it
// was.

#ifndef CONVERTER_TEXTBUFFER_H
#define CONVERTER_TEXTBUFFER_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Engine.h"

class TextBuffer {
public:
    std::size_t Size() const { return buffer_.size() - GapSize(); }
    bool Empty() const { return Size() == 0; }
    char At(std::size_t offset) const {
        return buffer_[offset < gapStart_ ? offset : offset + GapSize()];
    }

    std::size_t LineCount() const { return lineStarts_.size(); }
    std::size_t LineStart(std::size_t line) const { return lineStarts_[line]; }
    std::size_t LineEnd(std::size_t line) const;
    // The line that `offset` (0 to Size()) stands in; the offset of a CR is in the line it ends.
    std::size_t LineOf(std::size_t offset) const;

    // The codes from `from` to `to`.
    converter::Text Copy(std::size_t from, std::size_t to) const;
    // The first of the at most two stretches of memory that hold the codes from `from` to `to`:
    // all of them, or those before the gap.
    std::string_view Stretch(std::size_t from, std::size_t to) const {
        if (from < gapStart_) return {buffer_.data() + from, std::min(to, gapStart_) - from};
        return {buffer_.data() + from + GapSize(), to - from};
    }
    // The whole text as one stretch of memory, valid until the next edit. Moves the gap out of
    // the way, so it costs a copy of what follows the gap once after each run of edits.
    std::string_view Contiguous();

    // Puts `codes`, in the stored form, in place of the codes from `from` to `to`, and gives
    // those.  Replace(0, 0, "ab\rc") on an empty buffer makes two lines, "ab" and "c"
    converter::Text Replace(std::size_t from, std::size_t to, std::string_view codes);
    // Becomes `codes` without copying them, each CR LF, lone CR and lone LF in them folded into
    // one CR, and gives what it held.  Assign("a\r\nb\nc") holds "a\rb\rc"
    converter::Text Assign(converter::Text codes);

private:
    std::size_t GapSize() const { return gapEnd_ - gapStart_; }
    // Makes the gap at least `size` codes wide.
    void Reserve(std::size_t size);
    void MoveGap(std::size_t offset);

    std::string buffer_;
    std::size_t gapStart_ = 0;
    std::size_t gapEnd_ = 0;
    std::vector<std::size_t> lineStarts_{0};
};

#endif  // CONVERTER_TEXTBUFFER_H
