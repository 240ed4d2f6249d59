// Where the caret keys take the caret in a text area, worked out from its document and its rows
// alone: by code, by word, by row and page, to a row's or the text's ends, with or without
// selecting.
//
// Up and Down keep the caret near where it was across rows, however short the rows in between.
// A move without selecting from a selection goes to the selection's edge on the move's side.
// End on a row that wraps inside a word takes the caret past the row's last code, to where the
// next row starts, and leaves it shown at the end of its own row until it moves.

#ifndef CONVERTER_CARET_H
#define CONVERTER_CARET_H

#include <cstddef>

#include "Rows.h"
#include "TextDocument.h"

enum class Motion {
    NextCode,
    PreviousCode,
    NextWord,
    PreviousWord,
    RowStart,
    RowEnd,
    NextRow,
    PreviousRow,
    NextPage,
    PreviousPage,
    TextStart,
    TextEnd,
};

class Caret {
public:
    Caret(TextDocument& document, Rows& rows) : document_(document), rows_(rows) {}

    // Moves the caret by `motion`, a page being `pageRows` rows; `select` keeps the anchor.
    void Move(Motion motion, bool select, std::ptrdiff_t pageRows);
    // Whether the caret shows at the end of the row before the one its offset starts.
    bool ShownAtRowEnd() const { return shownAtRowEnd_; }
    // To be called by the document's observer whenever the text, the caret or the anchor
    // changed: but for a move of Up and Down themselves, they start again from where the caret
    // then is.
    void Changed() noexcept;
    // The start of the row the caret shows in.
    std::size_t CaretRow();

private:
    std::size_t Target(Motion motion, bool select, std::ptrdiff_t pageRows);
    std::size_t AcrossRows(std::ptrdiff_t rows);

    TextDocument& document_;
    Rows& rows_;
    double wantedX_ = -1;  // where Up and Down keep the caret, once it has been moved so
    bool shownAtRowEnd_ = false;
    bool moving_ = false;  // the selection changes by Move
};

#endif  // CONVERTER_CARET_H
