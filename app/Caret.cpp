/*
 * Turns a motion into a target offset, then has the document select up to it. Move reads the
 * current row and the target before selecting, since both depend on state the selection change may
 * reset. The wanted x and the row-end flag last between moves; Changed drops the flag, and the x
 * too unless Move is selecting.
 */
#include "Caret.h"

std::size_t Caret::CaretRow() {
    const std::size_t caret = document_.Caret();
    // An offset at a wrap belongs to two rows: with rows starting at 0 and 10, caret 10 gives row
    // 0 while shown at the row end, otherwise row 10.
    return shownAtRowEnd_ && caret > 0 ? rows_.RowStart(caret - 1) : rows_.RowStart(caret);
}

void Caret::Move(Motion motion, bool select, std::ptrdiff_t pageRows) {
    const bool acrossRows = motion == Motion::NextRow || motion == Motion::PreviousRow ||
                            motion == Motion::NextPage || motion == Motion::PreviousPage;
    if (!acrossRows) wantedX_ = -1;
    const std::size_t row = CaretRow();
    const std::size_t target = Target(motion, select, pageRows);
    const bool atRowEnd = motion == Motion::RowEnd && target == rows_.RowEnd(row) &&
                          target < document_.LineEnd(document_.LineOf(row));
    moving_ = true;
    document_.Select(select ? document_.Anchor() : target, target);
    moving_ = false;
    // Set after Select, because a Changed call during it clears the flag.
    shownAtRowEnd_ = atRowEnd;
}

void Caret::Changed() noexcept {
    if (!moving_) wantedX_ = -1;
    shownAtRowEnd_ = false;
}

std::size_t Caret::Target(Motion motion, bool select, std::ptrdiff_t pageRows) {
    const std::size_t caret = document_.Caret();
    // Only the moves by code use this: with 3 to 7 selected, NextCode gives 7 and PreviousCode 3.
    const bool collapse = !select && document_.HasSelection();
    switch (motion) {
        case Motion::NextCode:
            if (collapse) return document_.SelectionEnd();
            return std::min(caret + 1, document_.Size());
        case Motion::PreviousCode:
            if (collapse) return document_.SelectionStart();
            return caret == 0 ? 0 : caret - 1;
        case Motion::NextWord:
            return document_.NextWordStart(caret);
        case Motion::PreviousWord:
            return document_.PreviousWordStart(caret);
        case Motion::RowStart:
            return CaretRow();
        case Motion::RowEnd:
            return rows_.LastCaretPositionOfRow(CaretRow());
        case Motion::NextRow:
            return AcrossRows(1);
        case Motion::PreviousRow:
            return AcrossRows(-1);
        case Motion::NextPage:
            return AcrossRows(pageRows);
        case Motion::PreviousPage:
            return AcrossRows(-pageRows);
        case Motion::TextStart:
            return 0;
        case Motion::TextEnd:
            return document_.Size();
    }
    return caret;
}

// Past the first or the last row, the caret goes to the text's start or end.
std::size_t Caret::AcrossRows(std::ptrdiff_t rows) {
    const std::size_t caret = document_.Caret();
    const std::size_t row = CaretRow();
    // Measured once per run of row moves: from x 80 through a row ending at 30, the next long row
    // is still entered near 80.
    if (wantedX_ < 0) wantedX_ = rows_.XIn(row, caret);
    const std::size_t target = rows_.RowsAway(row, rows);
    if (target == row && rows > 0) return rows_.LastCaretPositionOfRow(row);
    if (target == row && rows < 0) return row;
    return rows_.OffsetInRow(target, wantedX_);
}
