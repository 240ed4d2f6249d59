// A stretch of one immutable buffer: what a text held in pieces (TextDocument) is made of, and
// what its undo history (UndoHistory) keeps of the codes an edit took out. Buffers never change,
// so a copy of a piece costs nothing and stays valid whatever the text does next.

#ifndef CONVERTER_PIECE_H
#define CONVERTER_PIECE_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct Piece {
    std::shared_ptr<const std::string> buffer;
    std::size_t start;
    std::size_t length;
    // A piece known to hold no line break is never looked through for them.
    bool withoutLineBreaks = false;
    std::string_view Codes() const { return {buffer->data() + start, length}; }
};

// How many codes `pieces` hold together.  LengthOf({{buffer, 0, 2}, {buffer, 5, 3}}) == 5
inline std::size_t LengthOf(const std::vector<Piece>& pieces) {
    std::size_t length = 0;
    for (const Piece& piece : pieces)
        length += piece.length;
    return length;
}

#endif  // CONVERTER_PIECE_H
