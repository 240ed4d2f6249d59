// The document against plain models: a string edited in place, and the texts that undo and redo
// walk through. How its history groups edits and what its cap forgets; what its observer is told.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentModels.h"
#include "Reference.h"
#include "TextDocument.h"

namespace {

using converter::Text;
using namespace std::string_literals;
using EditKind = TextDocument::EditKind;

// What the observer was told of one change, and where the document stood while it was told.
struct Told {
    std::size_t from;
    std::size_t removed;
    std::size_t inserted;
    std::ptrdiff_t addedLines;
    Text removedCodes;
    std::size_t caret;
    std::size_t size;
    bool operator==(const Told&) const = default;
};

void PrintTo(const Told& told, std::ostream* out) {
    *out << "{from " << told.from << ", removed " << told.removed << ", inserted " << told.inserted
         << ", addedLines " << told.addedLines << ", removed codes "
         << ::testing::PrintToString(told.removedCodes) << ", caret " << told.caret << ", size "
         << told.size << "}";
}

class Recorder final : public TextDocument::Observer {
public:
    explicit Recorder(TextDocument& document) : document_(document) { document.SetObserver(this); }

    void TextChanged(const TextDocument::Change& change) noexcept override {
        changes.push_back({change.from, change.removed, change.inserted, change.addedLines,
                           change.RemovedCodes(), document_.Caret(), document_.Size()});
    }
    void SelectionChanged() noexcept override { ++selectionsChanged; }

    std::vector<Told> changes;
    int selectionsChanged = 0;

private:
    const TextDocument& document_;
};

// The keys, as the text area turns them into edits.
void Type(TextDocument& document, std::string_view codes) {
    for (const char code : codes) {
        document.Replace(document.SelectionStart(), document.SelectionEnd(), Text(1, code),
                         EditKind::Typing);
    }
}

void Backspace(TextDocument& document, int times) {
    for (; times > 0; --times) {
        const std::size_t to = document.SelectionEnd();
        document.Replace(document.HasSelection() ? document.SelectionStart() : to - 1, to, "",
                         EditKind::Backspace);
    }
}

void Delete(TextDocument& document, int times) {
    for (; times > 0; --times) {
        const std::size_t from = document.SelectionStart();
        document.Replace(from, document.HasSelection() ? document.SelectionEnd() : from + 1, "",
                         EditKind::DeleteForward);
    }
}

// What a conversion button does to the output area.
void Press(TextDocument& document, Text result) {
    document.Clear();
    document.Append(std::move(result));
}

// Compares texts of many megabytes without printing them.
::testing::AssertionResult Holds(const TextDocument& document, const Text& expected) {
    const Text held = document.Copy(0, document.Size());
    if (held == expected) return ::testing::AssertionSuccess();
    const auto [differs, _] =
        std::mismatch(held.begin(), held.end(), expected.begin(), expected.end());
    return ::testing::AssertionFailure()
           << "holds " << held.size() << " codes instead of " << expected.size()
           << ", the first different at " << (differs - held.begin());
}

// Random replacements anywhere, small and large, keep the codes and the line index exactly as a
// string edited in place has them, and so do undo and redo, back and forth among the states the
// string went through.
TEST(Document, HoldsWhatAStringEditedInPlaceHoldsAndUndoesToItsEarlierStates) {
    std::mt19937 random(11);
    TextDocument document(WordCodes());
    Recorder recorder(document);
    std::vector<Text> states{""};
    std::size_t now = 0;  // the state the document holds
    const char alphabet[] = {'a', 'b', '\r'};
    for (int edit = 0; edit < 2000; ++edit) {
        const Text model = states[now];
        const std::size_t from = random() % (model.size() + 1);
        const std::size_t to = from + random() % (model.size() - from + 1) / (edit % 7 + 1);
        // Now and then a paste bigger than the buffer that typed codes share.
        Text codes(edit % 500 == 250 ? 70000 : random() % (edit % 50 == 0 ? 5000 : 6), ' ');
        for (char& code : codes)
            code = alphabet[random() % 3];
        recorder.changes.clear();
        document.Replace(from, to, codes);
        // Replacing nothing with nothing is no change, and no step to undo.
        if (from == to && codes.empty()) {
            ASSERT_TRUE(recorder.changes.empty());
            continue;
        }
        ASSERT_EQ(recorder.changes.size(), 1u);
        ASSERT_EQ(recorder.changes[0].removedCodes, model.substr(from, to - from));
        states.resize(now + 1);
        states.push_back(model);
        states.back().replace(from, to - from, codes);
        ++now;
        if (edit % 97 == 0) {
            ASSERT_EQ(document.Contiguous(), states[now]);
        }
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, states[now]));
        const std::size_t copyFrom = random() % (states[now].size() + 1);
        const std::size_t copyTo = copyFrom + random() % (states[now].size() - copyFrom + 1);
        ASSERT_EQ(document.Copy(copyFrom, copyTo), states[now].substr(copyFrom, copyTo - copyFrom));

        if (edit % 13 == 0) {
            const std::size_t back =
                edit % 400 == 0 ? now : random() % std::min<std::size_t>(now + 1, 20);
            for (std::size_t step = 0; step < back; ++step) {
                ASSERT_TRUE(document.CanUndo());
                document.Undo();
                --now;
                ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, states[now]));
            }
            const std::size_t forward = random() % (states.size() - now);
            for (std::size_t step = 0; step < forward; ++step) {
                ASSERT_TRUE(document.CanRedo());
                document.Redo();
                ++now;
                ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, states[now]));
            }
            if (edit % 3 == 0) {
                ASSERT_EQ(document.Contiguous(), states[now]);
            }
            ASSERT_EQ(document.CanUndo(), now > 0);
            ASSERT_EQ(document.CanRedo(), now + 1 < states.size());
        }
    }
}

TEST(DocumentAppend, FoldsEveryLineBreakIntoOneCrAndEndsInOne) {
    const struct {
        Text codes;
        Text stored;
    } cases[] = {
        {"a\r\nb", "a\rb"},
        {"a\rb", "a\rb"},
        {"a\nb", "a\rb"},
        {"a\n\rb", "a\r\rb"},
        {"\r\r\n", "\r\r"},
        {"0123456789abcdef\r\n0123456789abcdef\n", "0123456789abcdef\r0123456789abcdef\r"},
        {"\0\n\0"s, "\0\r\0"s},
        {"", ""},
    };
    // Each with its line breaks counted by the document, and folded and counted before, as a
    // press does.
    for (const bool counted : {false, true}) {
        for (const auto& [codes, stored] : cases) {
            SCOPED_TRACE(::testing::PrintToString(codes) + (counted ? " counted" : ""));
            TextDocument document(WordCodes());
            document.Replace(0, 0, "held");
            Recorder recorder(document);
            document.Clear();
            ASSERT_EQ(recorder.changes.size(), 1u);
            EXPECT_EQ(recorder.changes[0].removedCodes, "held");
            if (counted) {
                const auto lineBreaks =
                    static_cast<std::size_t>(std::count(stored.begin(), stored.end(), '\r'));
                // Folding leaves unused codes after what it folded, as many as the pairs.
                document.Append({stored + Text(codes.size() - stored.size(), '?'),
                                 converter::FoldedParts({{0, stored.size(), lineBreaks}})});
            } else {
                document.Append(codes);
            }
            ExpectHolds(document, stored + "\r");
            EXPECT_EQ(document.Caret(), 0u);
        }
    }
}

// A press's result read on several threads comes as parts of one buffer with unused codes between
// them: the area holds the parts one after another, their lines indexed, and the press undoes and
// redoes as one step with the Clear before it.
TEST(DocumentAppend, HoldsTheFoldedPartsOfAPressResultAsTheyLie) {
    TextDocument document(WordCodes());
    document.Replace(0, 0, "held\rtext");
    Recorder recorder(document);
    document.Clear();
    document.Append(
        {"ab\rc??d\r\r?efg", converter::FoldedParts({{0, 4, 1}, {6, 3, 2}, {10, 3, 0}})});
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, "ab\rcd\r\refg\r"));
    ASSERT_EQ(recorder.changes.size(), 2u);
    EXPECT_EQ(recorder.changes[1].inserted, 11u);
    EXPECT_EQ(recorder.changes[1].addedLines, 4);
    document.Undo();
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, "held\rtext"));
    document.Redo();
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, "ab\rcd\r\refg\r"));
}

// A text too big for one thread, with CR LF pairs, lone CRs and lone LFs all through it, as a
// press's result or another program's paste brings it: appended after a text, and pasted over
// part of one, each folded and indexed on several threads as the edit puts it in, and undone.
TEST(DocumentAppend, FoldsAndIndexesABigTextOnSeveralThreads) {
    std::mt19937 random(8);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::uniform_int_distribution<int> lineLength(0, 150);
    std::uniform_int_distribution<int> kind(0, 2);
    Text codes;
    while (codes.size() < (std::size_t{12} << 20)) {
        codes.append(static_cast<std::size_t>(lineLength(random)),
                     static_cast<char>(letter(random)));
        codes += std::array<const char*, 3>{"\r", "\n", "\r\n"}[kind(random)];
    }
    const Text folded = reference::FoldedLineBreaks(codes);

    TextDocument appended(WordCodes());
    appended.Replace(0, 0, "held\rtext");
    appended.Clear();
    appended.Append(codes);
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(appended, folded + "\r"));
    appended.Undo();
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(appended, "held\rtext"));
    appended.Redo();
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(appended, folded + "\r"));

    TextDocument pasted(WordCodes());
    pasted.Replace(0, 0, "ab\rcd\ref");
    auto bytes = std::make_shared<Text>(codes);
    const converter::LineBreakParts lineBreaks(*bytes);
    const TextDocument::Unfolded unfolded{bytes->data(), lineBreaks};
    const TextDocument::Piece piece{bytes, 0, folded.size()};
    pasted.ReplaceWith(1, 7, {piece}, &unfolded);
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(pasted, "a" + folded + "f"));
    pasted.Undo();
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(pasted, "ab\rcd\ref"));
}

// Undoes all there is, then redoes it all, checking each text on the way.
void WalkTheHistory(TextDocument& document, const std::vector<Text>& undoes) {
    for (std::size_t step = 0; step < undoes.size(); ++step) {
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, undoes[step]));
        ASSERT_EQ(document.CanUndo(), step + 1 < undoes.size()) << "after " << step << " undoes";
        document.Undo();
    }
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, undoes.back()));
    for (std::size_t step = undoes.size() - 1; step > 0; --step) {
        ASSERT_TRUE(document.CanRedo());
        document.Redo();
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, undoes[step - 1]));
    }
    EXPECT_FALSE(document.CanRedo());
}

// An insertion that takes an empty text past 4 GiB starts its lines where 32 bits cannot say:
// the line index widens on the size the text will have. The gigabytes are one megabyte shared
// by thousands of pieces.
TEST(Document, StartsLinesPastFourGiBWhereAnInsertionTakesTheText) {
    const auto megabyte = std::make_shared<const std::string>(std::size_t{1} << 20, 'a');
    std::vector<TextDocument::Piece> pieces(4096, {megabyte, 0, megabyte->size(), true});
    pieces.push_back({std::make_shared<const std::string>("\rb"), 0, 2});
    TextDocument document(WordCodes());
    document.ReplaceWith(0, 0, pieces);
    const std::size_t fourGiB = std::size_t{4} << 30;
    ASSERT_EQ(document.Size(), fourGiB + 2);
    ASSERT_EQ(document.LineBreakCount(), 1u);
    EXPECT_EQ(document.LineStart(1), fourGiB + 1);
    EXPECT_EQ(document.LineOf(fourGiB + 1), 1u);
    EXPECT_EQ(document.At(document.LineStart(1)), 'b');
}

struct GroupingCase {
    const char* name;
    std::function<void(TextDocument&)> edits;
    // The text after the edits, then after each undo, until there is nothing left to undo.
    std::vector<Text> undoes;
};

// Each undo takes back one word of typing, one run of Backspace or of Delete, or one press;
// each redo brings back what the undo took, up to where the edits left the text.
TEST(DocumentUndo, TakesBackAWordOfTypingARunOfBackspaceOrDeleteOrAPressAtATime) {
    const GroupingCase cases[] = {
        {"typed words", [](TextDocument& d) { Type(d, "one two"); }, {"one two", "one ", ""}},
        {"typing after the caret moved",
         [](TextDocument& d) {
             Type(d, "ab");
             d.Select(1, 1);
             Type(d, "x");
         },
         {"axb", "ab", ""}},
        {"typing over a selection",
         [](TextDocument& d) {
             Type(d, "abc");
             d.Select(0, 2);
             Type(d, "x");
         },
         {"xc", "abc", ""}},
        {"typing over a selection and on, to the next word",
         [](TextDocument& d) {
             d.Replace(0, 0, "alpha beta gamma");
             d.Select(6, 11);
             Type(d, "WXYZ more");
         },
         {"alpha WXYZ moregamma", "alpha WXYZ gamma", "alpha beta gamma", ""}},
        {"a run of Backspace",
         [](TextDocument& d) {
             Type(d, "one two");
             Backspace(d, 5);
         },
         {"on", "one two", "one ", ""}},
        {"a run of Backspace from a selection",
         [](TextDocument& d) {
             Type(d, "abcd");
             d.Select(1, 3);
             Backspace(d, 2);
         },
         {"d", "abcd", ""}},
        {"a run of Delete",
         [](TextDocument& d) {
             Type(d, "abcdef");
             d.Select(1, 1);
             Delete(d, 3);
         },
         {"aef", "abcdef", ""}},
        {"Backspace then Delete",
         [](TextDocument& d) {
             Type(d, "abcd");
             d.Select(2, 2);
             Backspace(d, 1);
             Delete(d, 1);
         },
         {"ad", "acd", "abcd", ""}},
        {"two runs of Backspace apart",
         [](TextDocument& d) {
             Type(d, "abcd");
             Backspace(d, 1);
             d.Select(2, 2);
             Backspace(d, 1);
         },
         {"ac", "abc", "abcd", ""}},
        {"a press",
         [](TextDocument& d) {
             Type(d, "abc");
             Press(d, "xyz");
         },
         {"xyz\r", "abc", ""}},
        {"a press on an empty text", [](TextDocument& d) { Press(d, "xyz"); }, {"xyz\r", ""}},
        {"a press on a text emptied before",
         [](TextDocument& d) {
             Type(d, "x");
             Backspace(d, 1);
             Press(d, "abc");
         },
         {"abc\r", "", "x", ""}},
        {"two presses",
         [](TextDocument& d) {
             Press(d, "a");
             Press(d, "b");
         },
         {"b\r", "a\r", ""}},
        {"typing after a Clear",
         [](TextDocument& d) {
             d.Replace(0, 0, "hello");
             d.Clear();
             Type(d, "x");
         },
         {"x", "", "hello", ""}},
        {"the other area's codes put in after a Clear",
         [](TextDocument& d) {
             d.Replace(0, 0, "hello");
             d.Clear();
             TextDocument other(WordCodes());
             other.Replace(0, 0, "x");
             d.ReplaceWith(0, 0, other.Pieces(0, 1));
         },
         {"x", "", "hello", ""}},
        {"typing after a press",
         [](TextDocument& d) {
             Press(d, "ab");
             Type(d, "c");
         },
         {"cab\r", "ab\r", ""}},
        {"an edit after an undo",
         [](TextDocument& d) {
             Type(d, "ab");
             d.Undo();
             Type(d, "c");
         },
         {"c", ""}},
        {"a press after an undo",
         [](TextDocument& d) {
             Type(d, "ab cd");
             d.Undo();
             Press(d, "x");
         },
         {"x\r", "ab ", ""}},
    };
    for (const auto& [name, edits, undoes] : cases) {
        SCOPED_TRACE(name);
        TextDocument document(WordCodes());
        edits(document);
        EXPECT_FALSE(document.CanRedo());
        WalkTheHistory(document, undoes);
    }
}

// Every step here replaces half the cap's worth of text, so that two of them fill it exactly.
TEST(DocumentUndo, KeepsUpToItsCapOfReplacedTextAndForgetsTheOldestStepsPastIt) {
    const std::size_t half = kUndoMemory / 2;
    const Text a(half, 'a');
    const Text b(half, 'b');
    const Text c(half, 'c');
    TextDocument document(WordCodes());
    document.Replace(0, 0, a);
    document.Replace(0, half, b);
    document.Replace(0, half, c);

    // The cap's worth, all kept.
    for (const Text* before : {&b, &a}) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_TRUE(Holds(document, *before));
    }
    ASSERT_TRUE(document.CanUndo());
    document.Undo();
    ASSERT_TRUE(document.Empty());
    EXPECT_FALSE(document.CanUndo());
    for (int step = 0; step < 3; ++step)
        document.Redo();
    ASSERT_TRUE(Holds(document, c));

    // One code more, and the two oldest steps go: the one that replaced nothing, and the one
    // whose half takes the history back within its cap.
    document.Replace(0, 1, "x");
    for (const Text* before : {&c, &b}) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_TRUE(Holds(document, *before));
    }
    EXPECT_FALSE(document.CanUndo());
}

enum class OverTheText { Replace, Press, ClearThenType };

struct CapCase {
    OverTheText change;
    std::size_t replaced;
    Text after;
    // What undo gives before it comes to the text from before, if it does.
    std::vector<Text> undoes;
    bool undoesToBefore;
};

void ExpectCapHolds(const CapCase& cap) {
    Text before(cap.replaced - 1, 'a');
    TextDocument document(WordCodes());
    document.Replace(0, 0, before);
    Type(document, "b");
    before += 'b';
    switch (cap.change) {
        case OverTheText::Replace:
            document.Replace(0, cap.replaced, "xyz");
            break;
        case OverTheText::Press:
            Press(document, "xyz");
            break;
        case OverTheText::ClearThenType:
            document.Clear();
            Type(document, "x");
            break;
    }
    ASSERT_TRUE(Holds(document, cap.after));
    for (const Text& undone : cap.undoes) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_TRUE(Holds(document, undone));
    }
    ASSERT_EQ(document.CanUndo(), cap.undoesToBefore);
    const Text& last = cap.undoes.empty() ? cap.after : cap.undoes.back();
    document.Undo();
    ASSERT_TRUE(Holds(document, cap.undoesToBefore ? before : last));
}

// A change that replaces more than the cap is not kept, and neither is the history before it,
// which no longer fits the text; after a Clear of that much, neither is the Append of its press,
// but what comes after is.
TEST(DocumentUndo, KeepsNoChangeThatReplacesMoreThanItsCap) {
    const std::size_t cap = kUndoMemory;
    const CapCase cases[] = {
        {OverTheText::Replace, cap, "xyz", {}, true},
        {OverTheText::Replace, cap + 1, "xyz", {}, false},
        {OverTheText::Press, cap, "xyz\r", {}, true},
        {OverTheText::Press, cap + 1, "xyz\r", {}, false},
        {OverTheText::ClearThenType, cap, "x", {""}, true},
        {OverTheText::ClearThenType, cap + 1, "x", {""}, false},
    };
    for (const CapCase& capCase : cases) {
        const char* const names[] = {"a replacement", "a press", "a Clear and typing"};
        SCOPED_TRACE(::testing::Message() << names[static_cast<int>(capCase.change)] << " over "
                                          << capCase.replaced << " codes");
        ExpectCapHolds(capCase);
    }
}

struct ToldCase {
    const char* name;
    std::function<void(TextDocument&)> before;
    std::function<void(TextDocument&)> change;
    Told told;
};

// One word to the observer per change, after the change: what it replaced, what it inserted,
// how many lines it added, and the codes it took out.
TEST(DocumentObserver, IsToldOnceOfEachChangeWhatItDid) {
    const auto threeLines = [](TextDocument& d) {
        d.Replace(0, 0, "ab\rcd\ref");
        d.Replace(1, 7, "X\rY");
    };
    const ToldCase cases[] = {
        {"an edit across lines",
         [](TextDocument& d) { d.Replace(0, 0, "ab\rcd\ref"); },
         [](TextDocument& d) { d.Replace(1, 7, "X\rY"); },
         {1, 6, 3, -1, "b\rcd\re", 4, 5}},
        {"typing that joins the step before",
         [](TextDocument& d) { Type(d, "ab"); },
         [](TextDocument& d) { Type(d, "c"); },
         {2, 0, 1, 0, "", 3, 3}},
        {"Backspace that joins the run before",
         [](TextDocument& d) {
             Type(d, "abc");
             Backspace(d, 1);
         },
         [](TextDocument& d) { Backspace(d, 1); },
         {1, 1, 0, 0, "b", 1, 1}},
        {"Clear",
         [](TextDocument& d) { d.Replace(0, 0, "ab\rc"); },
         [](TextDocument& d) { d.Clear(); },
         {0, 4, 0, -1, "ab\rc", 0, 0}},
        {"Append after Clear",
         [](TextDocument& d) {
             d.Replace(0, 0, "q");
             d.Clear();
         },
         [](TextDocument& d) { d.Append("x\r\ny"); },
         {0, 0, 4, 2, "", 0, 4}},
        {"Undo", threeLines, [](TextDocument& d) { d.Undo(); }, {1, 3, 6, 1, "X\rY", 7, 8}},
        {"Redo",
         [&](TextDocument& d) {
             threeLines(d);
             d.Undo();
         },
         [](TextDocument& d) { d.Redo(); },
         {1, 6, 3, -1, "b\rcd\re", 4, 5}},
        {"Undo of a press",
         [](TextDocument& d) {
             d.Replace(0, 0, "old");
             Press(d, "new");
         },
         [](TextDocument& d) { d.Undo(); },
         {0, 4, 3, -1, "new\r", 3, 3}},
        {"Undo of a run of Backspace",
         [](TextDocument& d) {
             Type(d, "abc");
             Backspace(d, 2);
         },
         [](TextDocument& d) { d.Undo(); },
         {1, 0, 2, 0, "", 3, 3}},
    };
    for (const auto& [name, before, change, told] : cases) {
        SCOPED_TRACE(name);
        TextDocument document(WordCodes());
        before(document);
        Recorder recorder(document);
        change(document);
        EXPECT_EQ(recorder.changes, std::vector<Told>{told});
        EXPECT_EQ(recorder.selectionsChanged, 0);
    }
}

TEST(DocumentObserver, IsToldOfASelectionThatMovesAndOfNoOther) {
    const struct {
        std::size_t anchor;
        std::size_t caret;
        bool told;
        std::size_t heldAnchor;
        std::size_t heldCaret;
    } selects[] = {
        {1, 2, true, 1, 2}, {1, 2, false, 1, 2}, {2, 1, true, 2, 1},
        {9, 5, true, 3, 3}, {3, 7, false, 3, 3}, {0, 0, true, 0, 0},
    };
    TextDocument document(WordCodes());
    document.Replace(0, 0, "abc");
    Recorder recorder(document);
    for (const auto& [anchor, caret, told, heldAnchor, heldCaret] : selects) {
        SCOPED_TRACE(::testing::Message() << "Select(" << anchor << ", " << caret << ")");
        recorder.selectionsChanged = 0;
        document.Select(anchor, caret);
        EXPECT_EQ(recorder.selectionsChanged, told ? 1 : 0);
        EXPECT_EQ(document.Anchor(), heldAnchor);
        EXPECT_EQ(document.Caret(), heldCaret);
    }
    EXPECT_TRUE(recorder.changes.empty());
}

}  // namespace
