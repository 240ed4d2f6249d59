// A stretch of one immutable buffer: what a text held in pieces (TextDocument) is made of, and
// what its undo history (UndoHistory) keeps of the codes an edit took out. Buffers never change
// once in a text (one that comes in with its line breaks unfolded is folded by the edit that puts
// it in, before anything else sees it), so a copy of a piece costs nothing and stays valid
// whatever the text does next.

#ifndef CONVERTER_PIECE_H
#define CONVERTER_PIECE_H

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The codes of one buffer and what keeps them alive: a text of the program's own, or bytes that
// came in from another program and became codes where they lay.  Two are equal where they are
// the same codes.
class CodesBuffer {
public:
    CodesBuffer() = default;
    CodesBuffer(std::nullptr_t) {}
    CodesBuffer(std::shared_ptr<const std::string> text)
        : codes_(text, text ? text->data() : nullptr) {}
    CodesBuffer(std::shared_ptr<std::string> text)
        : CodesBuffer(std::shared_ptr<const std::string>(std::move(text))) {}
    // The codes at `codes`, which `owner` holds, whatever it is.
    template <typename Owner>
    CodesBuffer(std::shared_ptr<Owner> owner, const char* codes)
        : codes_(std::move(owner), codes) {}

    const char* Codes() const { return codes_.get(); }
    friend bool operator==(const CodesBuffer&, const CodesBuffer&) = default;

private:
    std::shared_ptr<const char> codes_;
};

struct Piece {
    CodesBuffer buffer;
    std::size_t start;
    std::size_t length;
    // A piece known to hold no line break is never looked through for them.
    bool withoutLineBreaks = false;
    std::string_view Codes() const { return {buffer.Codes() + start, length}; }
};

// How many codes `pieces` hold together.  LengthOf({{buffer, 0, 2}, {buffer, 5, 3}}) == 5
inline std::size_t LengthOf(const std::vector<Piece>& pieces) {
    std::size_t length = 0;
    for (const Piece& piece : pieces)
        length += piece.length;
    return length;
}

#endif  // CONVERTER_PIECE_H
