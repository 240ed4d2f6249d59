// Where each caret key takes the caret and the anchor, over narrow rows: three codes and a blank
// a row.

#include <gtest/gtest.h>

#include <vector>

#include "Caret.h"
#include "DocumentModels.h"
#include "Rows.h"
#include "TextDocument.h"

namespace {

using converter::Text;

// One key press. A Motion alone in braces is the plain key, since shift is false unless given.
struct Key {
    Motion motion;
    bool shift = false;
};

// The cases fill these fields by position. Anchor and caret are set before the first key, and the
// two expected offsets are compared only after the last.
struct KeyCase {
    const char* name;
    Text text;
    // May lie after the caret, as in 5 and 2 for a selection made leftwards. Equal to the caret,
    // it means nothing is selected.
    std::size_t anchor;
    std::size_t caret;
    std::vector<Key> keys;
    // Rows a page key moves by: with 3, and a row starting every four codes, offset 1 goes to 1 +
    // 3 * 4 = 13. Cases with no page key pass 0.
    std::ptrdiff_t pageRows;
    std::size_t anchorAfter;
    std::size_t caretAfter;
};

Key Shifted(Motion motion) { return {motion, true}; }

// Rows of the texts below, their starts in brackets:
//   "abc def"           [0]abc_ [4]def
//   "abcdefgh"          [0]abc [3]def [6]gh
//   "abc def\rx\rghi jkl"  [0]abc_ [4]def ; [8]x ; [10]ghi_ [14]jkl
//   "aaa bbb ccc ddd eee fff"  a row every four codes
TEST(Caret, GoesWhereEachKeyTakesIt) {
    const Text twoRows = "abc def";
    // With no blank to break at, offset 3 is both the end of "abc" and the start of "def". End
    // from 1 still gives 3.
    const Text word = "abcdefgh";
    // The middle row is too short for column 2. Down from 6 stops at 9, and a second Down reaches
    // 12, column 2 again. A Left or Right in between sets a new column: 6, 9, 8, then 10.
    const Text shortRow = "abc def\rx\rghi jkl";
    const Text sixRows = "aaa bbb ccc ddd eee fff";
    using enum Motion;
    const Key shiftRight = Shifted(NextCode);
    // Plain Left and Right on a selection go to its start or end without a further step: from 2
    // and 5, Left gives 2. Up on the first row goes to 0 but keeps its column, so Down then gives
    // 6, not 4.
    const KeyCase cases[] = {
        {"Right", twoRows, 1, 1, {{NextCode}}, 0, 2, 2},
        {"Right at the end", "abc", 3, 3, {{NextCode}}, 0, 3, 3},
        {"Left at the start", "abc", 0, 0, {{PreviousCode}}, 0, 0, 0},
        {"Right over a line break", "ab\rcd", 2, 2, {{NextCode}}, 0, 3, 3},
        {"Shift+Right thrice", word, 2, 2, {shiftRight, shiftRight, shiftRight}, 0, 2, 5},
        {"Right after", word, 2, 2, {shiftRight, shiftRight, shiftRight, {NextCode}}, 0, 5, 5},
        {"Left from a selection to its start", word, 2, 5, {{PreviousCode}}, 0, 2, 2},
        {"Right from a selection made leftwards", word, 5, 2, {{NextCode}}, 0, 5, 5},
        {"Left after selecting all", twoRows, 0, 7, {{PreviousCode}}, 0, 0, 0},
        {"Shift+Left from a selection", word, 2, 5, {Shifted(PreviousCode)}, 0, 2, 4},
        {"Ctrl+Right", "one two", 0, 0, {{NextWord}}, 0, 4, 4},
        {"Ctrl+Shift+Right", "one two", 0, 0, {Shifted(NextWord)}, 0, 0, 4},
        {"Ctrl+Right stops before a line break", "ab  \rcd", 0, 0, {{NextWord}}, 0, 4, 4},
        {"Ctrl+Right over a line break", "ab  \rcd", 4, 4, {{NextWord}}, 0, 5, 5},
        {"Ctrl+Left to the word's start", "one two", 6, 6, {{PreviousWord}}, 0, 4, 4},
        {"Ctrl+Left over blanks", "one two", 4, 4, {{PreviousWord}}, 0, 0, 0},
        {"Ctrl+Left stops at a line break", "ab\rcd", 3, 3, {{PreviousWord}}, 0, 2, 2},
        {"Home on a wrapped row", twoRows, 6, 6, {{RowStart}}, 0, 4, 4},
        {"Shift+Home", twoRows, 6, 6, {Shifted(RowStart)}, 0, 6, 4},
        {"End on a row broken inside a word", word, 1, 1, {{RowEnd}}, 0, 3, 3},
        {"End on a row broken after a blank", twoRows, 1, 1, {{RowEnd}}, 0, 3, 3},
        {"End on a line's last row", "ab\rcd", 0, 0, {{RowEnd}}, 0, 2, 2},
        {"Shift+End", twoRows, 5, 5, {Shifted(RowEnd)}, 0, 5, 7},
        {"Down", twoRows, 1, 1, {{NextRow}}, 0, 5, 5},
        {"Shift+Down", twoRows, 1, 1, {Shifted(NextRow)}, 0, 1, 5},
        {"Down twice across a short row", shortRow, 6, 6, {{NextRow}, {NextRow}}, 0, 12, 12},
        {"Up twice across a short row", shortRow, 12, 12, {{PreviousRow}, {PreviousRow}}, 0, 6, 6},
        {"Down, Left, Down", shortRow, 6, 6, {{NextRow}, {PreviousCode}, {NextRow}}, 0, 10, 10},
        {"Down, Right, Down", shortRow, 6, 6, {{NextRow}, {NextCode}, {NextRow}}, 0, 14, 14},
        {"Down twice over a line break", "abcdefg\rhi", 5, 5, {{NextRow}, {NextRow}}, 0, 10, 10},
        {"Down into a row broken inside a word", "abc\rdefghi", 3, 3, {{NextRow}}, 0, 6, 6},
        {"Up into a row broken after a blank", "a defg", 4, 4, {{PreviousRow}}, 0, 1, 1},
        {"Down on the last row", twoRows, 5, 5, {{NextRow}}, 0, 7, 7},
        {"Up on the first row", twoRows, 2, 2, {{PreviousRow}}, 0, 0, 0},
        {"Up on the first row, then Down", twoRows, 2, 2, {{PreviousRow}, {NextRow}}, 0, 6, 6},
        {"Page Down", sixRows, 1, 1, {{NextPage}}, 3, 13, 13},
        {"Page Up", sixRows, 21, 21, {{PreviousPage}}, 3, 9, 9},
        {"Shift+Page Down", sixRows, 1, 1, {Shifted(NextPage)}, 3, 1, 13},
        {"Page Down over line breaks", shortRow, 1, 1, {{NextPage}}, 3, 11, 11},
        {"Page Down on the last row", sixRows, 21, 21, {{NextPage}}, 3, 23, 23},
        {"Ctrl+End", "ab\rcd", 1, 1, {{TextEnd}}, 0, 5, 5},
        {"Ctrl+Shift+End", "ab\rcd", 1, 1, {Shifted(TextEnd)}, 0, 1, 5},
        {"Ctrl+Home", "ab\rcd", 4, 4, {{TextStart}}, 0, 0, 0},
        {"Ctrl+Shift+Home", "ab\rcd", 4, 4, {Shifted(TextStart)}, 0, 4, 0},
    };
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.name);
        // A fresh document, rows and caret for each case, so no selection or remembered column
        // carries over.
        TextDocument document(WordCodes());
        document.Replace(0, 0, key.text);
        // Must follow the Replace: Select holds offsets to the text's size, so on the empty text
        // both would become 0.
        document.Select(key.anchor, key.caret);
        // Built once the text is in, because no observer here tells the rows of a change.
        Rows rows(document);
        rows.SetMetrics(NarrowRows());
        // One caret takes all of a case's keys, as the column kept across a short row has to last
        // from one Move to the next.
        Caret caret(document, rows);
        for (const auto& [motion, shift] : key.keys)
            caret.Move(motion, shift, key.pageRows);
        EXPECT_EQ(document.Anchor(), key.anchorAfter);
        EXPECT_EQ(document.Caret(), key.caretAfter);
    }
}

}  // namespace
