// Each allocation of each kind of change failing in turn: the change must throw std::bad_alloc
// and leave the document exactly as it was, codes, lines, caret and history, without a word to
// its observer; with the memory it needs, the same change must then still do what it does.
//
// This program replaces the global operator new and delete with ones that count allocations and
// make the one they are told of fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentModels.h"
#include "Rows.h"
#include "TextDocument.h"

namespace {

// Counts the calls of operator new in every form, the failed ones too, since the program began;
// tests compare two readings.
std::size_t allocations = 0;
// How many allocations pass before the one that fails; none fails while it is empty.
std::optional<std::size_t> allocationsBeforeFailure;
// Stays set after the FailingAllocation is gone, until the next one starts, so that a test can ask
// afterwards whether the failure was reached at all.
bool failed = false;

// All forms of operator new end here. With 2 to pass, two allocations take the count to 1 and 0
// and the third throws.
void* Allocate(std::size_t size, std::size_t alignment) {
    ++allocations;
    if (allocationsBeforeFailure) {
        if (*allocationsBeforeFailure == 0) {
            // Disarmed before the throw, so that exactly one allocation fails and what runs while
            // the exception unwinds, or after it, gets its memory.
            allocationsBeforeFailure.reset();
            failed = true;
            throw std::bad_alloc();
        }
        --*allocationsBeforeFailure;
    }
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        // malloc(0) may return null, which would look like a failure; operator new has to give a
        // pointer.
        memory = std::malloc(size == 0 ? 1 : size);
    } else if (posix_memalign(&memory, alignment, size == 0 ? 1 : size) != 0) {
        memory = nullptr;
    }
    if (!memory) throw std::bad_alloc();
    return memory;
}

// The nothrow forms count and fail in the same way. `failed` is set for them too, so a caller that
// carries on after the null is noticed.
void* AllocateOrNull(std::size_t size, std::size_t alignment) noexcept {
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

constexpr std::size_t kPlain = alignof(std::max_align_t);

}  // namespace

// Replaced for the whole program, so the containers and strings inside the classes under test come
// through here.
void* operator new(std::size_t size) { return Allocate(size, kPlain); }
void* operator new[](std::size_t size) { return Allocate(size, kPlain); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kPlain);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, kPlain);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return AllocateOrNull(size, static_cast<std::size_t>(alignment));
}

// Memory comes from malloc or posix_memalign in each form, and free takes both, so the size and
// alignment can be ignored.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace {

using converter::Text;
using EditKind = TextDocument::EditKind;

// While it lives, the allocation `passing` allocations from now fails.
class FailingAllocation {
public:
    // The count is shared, so only one can be armed at a time: a second would overwrite the first.
    explicit FailingAllocation(std::size_t passing) {
        failed = false;
        allocationsBeforeFailure = passing;
    }
    // A change that needs fewer allocations leaves the count armed; without the reset the failure
    // would strike the test's own allocations later.
    ~FailingAllocation() { allocationsBeforeFailure.reset(); }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
};

// Counts what it is told, allocating nothing: it is told while allocations may fail.
class Counter final : public TextDocument::Observer {
public:
    void TextChanged(const TextDocument::Change&) noexcept override { ++changes; }
    void SelectionChanged() noexcept override { ++selections; }
    int changes = 0;
    int selections = 0;
};

// The tests below would pass without a failure if another operator new took the place of this
// program's.
TEST(OutOfMemory, FailsTheAllocationItIsToldOf) {
    // Both start null because the second stays so when its allocation throws, and deleting null
    // does nothing.
    void* first = nullptr;
    void* second = nullptr;
    {
        // The first allocation passes and takes the count to 0; the second fails.
        FailingAllocation failing(1);
        first = ::operator new(16);
        EXPECT_THROW(second = ::operator new(16), std::bad_alloc);
    }
    ::operator delete(first);
    ::operator delete(second);
    EXPECT_TRUE(failed);
}

// All that a failed change must leave as it was.
struct Snapshot {
    Text codes;
    std::vector<std::size_t> lineStarts;
    std::size_t caret;
    std::size_t anchor;
    bool canUndo;
    bool canRedo;
    // Shows codes that a failed change left behind in the history although the text is the same.
    std::size_t undoMemory;
    bool operator==(const Snapshot&) const = default;
};

// Allocates for its copies, so it must run while no failure is armed.
Snapshot SnapshotOf(const TextDocument& document) {
    Snapshot snapshot{document.Copy(0, document.Size()),
                      {},
                      document.Caret(),
                      document.Anchor(),
                      document.CanUndo(),
                      document.CanRedo(),
                      document.UndoMemory()};
    // n line breaks make n + 1 lines, hence `<=`.
    for (std::size_t line = 0; line <= document.LineBreakCount(); ++line)
        snapshot.lineStarts.push_back(document.LineStart(line));
    return snapshot;
}

// gtest finds this by its name and argument type and uses it to print snapshots that differ.
void PrintTo(const Snapshot& snapshot, std::ostream* out) {
    *out << ::testing::PrintToString(snapshot.codes) << ", lines at "
         << ::testing::PrintToString(snapshot.lineStarts) << ", caret " << snapshot.caret
         << ", anchor " << snapshot.anchor << (snapshot.canUndo ? ", can" : ", cannot") << " undo"
         << (snapshot.canRedo ? ", can" : ", cannot") << " redo, " << snapshot.undoMemory
         << " codes kept for undo";
}

// The texts that undo and redo walk through, the oldest first, and the one the document holds.
struct History {
    std::vector<Text> states;
    // Index in `states` of the text the document holds; the states after it are those that redo
    // reaches.
    std::size_t now;
};

// Undoes all there is, then redoes it all, checking each text on the way.
void ExpectWalks(TextDocument& document, const History& history) {
    // `states` must hold the whole history: the checks expect nothing to undo at the first and
    // nothing to redo at the last. The document is left at the last state, whatever `now` was.
    // With states "", "ab" and "abc" and `now` 1, the texts checked are "ab", "", "ab" and "abc".
    ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, history.states[history.now]));
    for (std::size_t state = history.now; state > 0; --state) {
        ASSERT_TRUE(document.CanUndo());
        document.Undo();
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, history.states[state - 1]));
    }
    ASSERT_FALSE(document.CanUndo());
    for (std::size_t state = 1; state < history.states.size(); ++state) {
        ASSERT_TRUE(document.CanRedo());
        document.Redo();
        ASSERT_NO_FATAL_FAILURE(ExpectHolds(document, history.states[state]));
    }
    ASSERT_FALSE(document.CanRedo());
}

void Type(TextDocument& document, std::string_view codes) {
    for (const char code : codes) {
        // Each code goes in as a Replace of its own, as separate keystrokes would; a selection is
        // replaced by the first of them. The selection is asked for again each time, as the code
        // before has moved it.
        document.Replace(document.SelectionStart(), document.SelectionEnd(), Text(1, code),
                         EditKind::Typing);
    }
}

struct ChangeCase {
    const char* name;
    // `before` builds the document and must leave it with the history `was`; `change` is the step
    // under test, and `is` the history after it. Both run many times on new documents, so they
    // must do the same each time.
    std::function<void(TextDocument&)> before;
    std::function<void(TextDocument&)> change;
    History was;
    History is;
};

// A paste bigger than the buffer that typed codes share, lines and all.
Text BigPaste() {
    // A fixed seed, so that each run pastes the same codes.
    std::mt19937 random(1);
    Text codes(100000, 'a');
    for (char& code : codes)
        code = "ab \r"[random() % 4];
    return codes;
}

TEST(OutOfMemory, AChangeThatFailsLeavesTheDocumentAsItWasAndWorksOnceMemorySuffices) {
    const Text paste = BigPaste();
    const Text fullBuffer(std::size_t{64} << 10, 'a');
    const ChangeCase cases[] = {
        {"typing a code",
         [](TextDocument& d) {
             d.Replace(0, 0, "ab\rcd");
             d.Select(1, 1);
         },
         [](TextDocument& d) { Type(d, "x"); },
         {{"", "ab\rcd"}, 1},
         {{"", "ab\rcd", "axb\rcd"}, 2}},
        {"typing that joins the step before",
         [](TextDocument& d) { Type(d, "ab"); },
         [](TextDocument& d) { Type(d, "c"); },
         {{"", "ab"}, 1},
         {{"", "abc"}, 1}},
        {"typing into a full buffer of typed codes",
         [&](TextDocument& d) { d.Replace(0, 0, fullBuffer); },
         [](TextDocument& d) { Type(d, "b"); },
         {{"", fullBuffer}, 1},
         {{"", fullBuffer, fullBuffer + "b"}, 2}},
        {"Backspace that joins the run before",
         [](TextDocument& d) {
             // One step back must give "abcd": the second Backspace, at 2, goes on where the
             // first, at 3, left off and makes no step of its own.
             Type(d, "abcd");
             d.Replace(3, 4, "", EditKind::Backspace);
         },
         [](TextDocument& d) { d.Replace(2, 3, "", EditKind::Backspace); },
         {{"", "abcd", "abc"}, 2},
         {{"", "abcd", "ab"}, 2}},
        {"Delete that joins the run before",
         [](TextDocument& d) {
             // Deleting forward leaves the position as it is, so both removals are at 1, and the
             // text goes from "abcd" over "acd" to "ad" in one step.
             Type(d, "abcd");
             d.Replace(1, 2, "", EditKind::DeleteForward);
         },
         [](TextDocument& d) { d.Replace(1, 2, "", EditKind::DeleteForward); },
         {{"", "abcd", "acd"}, 2},
         {{"", "abcd", "ad"}, 2}},
        {"a big paste into the middle",
         [](TextDocument& d) { d.Replace(0, 0, "ab\rcd"); },
         [&](TextDocument& d) { d.Replace(2, 2, paste); },
         {{"", "ab\rcd"}, 1},
         {{"", "ab\rcd", "ab" + paste + "\rcd"}, 2}},
        {"Enter",
         [](TextDocument& d) {
             d.Replace(0, 0, "abcd");
             d.Select(2, 2);
         },
         [](TextDocument& d) { Type(d, "\r"); },
         {{"", "abcd"}, 1},
         {{"", "abcd", "ab\rcd"}, 2}},
        {"a replacement of a selection across line breaks",
         [](TextDocument& d) {
             d.Replace(0, 0, "ab\rgh");
             d.Replace(3, 3, "cd\ref\r");
             // The later position is given first; SelectionStart and SelectionEnd still give 1 and
             // 8, the seven codes from b to f with the two line breaks between them.
             d.Select(8, 1);
         },
         [](TextDocument& d) { d.Replace(d.SelectionStart(), d.SelectionEnd(), "X\rY\rZ"); },
         {{"", "ab\rgh", "ab\rcd\ref\rgh"}, 2},
         {{"", "ab\rgh", "ab\rcd\ref\rgh", "aX\rY\rZ\rgh"}, 3}},
        {"Clear",
         [](TextDocument& d) { d.Replace(0, 0, "ab\rcd"); },
         [](TextDocument& d) { d.Clear(); },
         {{"", "ab\rcd"}, 1},
         {{"", "ab\rcd", ""}, 2}},
        {"Append after Clear",
         [](TextDocument& d) {
             // The Append joins the step of the Clear: the empty state gives way to the new text,
             // and one Undo leads back to "old". The \r\n becomes a single \r, and one more \r
             // ends the text.
             d.Replace(0, 0, "old");
             d.Clear();
         },
         [](TextDocument& d) { d.Append("new\r\nline"); },
         {{"", "old", ""}, 2},
         {{"", "old", "new\rline\r"}, 2}},
        {"Append to an empty text after Clear",
         [](TextDocument& d) { d.Clear(); },
         [](TextDocument& d) { d.Append("new"); },
         {{""}, 0},
         {{"", "new\r"}, 1}},
        {"Undo",
         [](TextDocument& d) {
             d.Replace(0, 0, "ab\rcd");
             // Replaces three codes, a line break among them, by four with two breaks, so the Undo
             // has to bring back both codes and line starts.
             d.Replace(1, 4, "X\rY\r");
         },
         [](TextDocument& d) { d.Undo(); },
         {{"", "ab\rcd", "aX\rY\rd"}, 2},
         {{"", "ab\rcd", "aX\rY\rd"}, 1}},
        {"Redo",
         [](TextDocument& d) {
             d.Replace(0, 0, "ab\rcd");
             d.Replace(1, 4, "X\rY\r");
             d.Undo();
         },
         [](TextDocument& d) { d.Redo(); },
         {{"", "ab\rcd", "aX\rY\rd"}, 1},
         {{"", "ab\rcd", "aX\rY\rd"}, 2}},
        {"Contiguous after edits",
         [](TextDocument& d) {
             // Contiguous only reads the text, so the history stays the same and the observer must
             // hear nothing.
             d.Replace(0, 0, "ab\rgh");
             d.Replace(3, 3, "cd\ref\r");
         },
         [](TextDocument& d) { EXPECT_EQ(d.Contiguous(), "ab\rcd\ref\rgh"); },
         {{"", "ab\rgh", "ab\rcd\ref\rgh"}, 2},
         {{"", "ab\rgh", "ab\rcd\ref\rgh"}, 2}},
    };
    for (const ChangeCase& change : cases) {
        SCOPED_TRACE(change.name);
        // Undo and Redo keep the states and move only `now`, so both are compared; the Contiguous
        // case alone changes neither.
        const bool changesText =
            change.was.states != change.is.states || change.was.now != change.is.now;
        // No fixed end: each round lets one more allocation pass, until the change gets through
        // without meeting the failure.
        for (std::size_t passing = 0;; ++passing) {
            SCOPED_TRACE(::testing::Message() << "after " << passing << " allocations");
            // Once to see the history the failure left, once to make the change after it.
            for (const bool thenChange : {false, true}) {
                // A new document for each try, since walking the history or making the change
                // alters it.
                TextDocument document(WordCodes());
                Counter told;
                document.SetObserver(&told);
                change.before(document);
                const Snapshot before = SnapshotOf(document);
                // `before` has already told the observer of its own edits.
                told.changes = told.selections = 0;
                bool threw = false;
                {
                    FailingAllocation failing(passing);
                    try {
                        change.change(document);
                    } catch (const std::bad_alloc&) {
                        threw = true;
                    }
                }
                if (failed) {
                    // A failure that the change swallowed, or a null from a nothrow form that it
                    // passed over, shows here.
                    ASSERT_TRUE(threw) << "an allocation failed, yet the change went on";
                    ASSERT_EQ(SnapshotOf(document), before);
                    ASSERT_EQ(told.changes, 0);
                    ASSERT_EQ(told.selections, 0);
                    if (!thenChange) {
                        // The walk redoes everything and so alters the state the failure left; the
                        // change is therefore tried on a second document, which has not been
                        // walked.
                        ASSERT_NO_FATAL_FAILURE(ExpectWalks(document, change.was));
                        continue;
                    }
                    // The failure has been used up, so no allocation is made to fail now, on the
                    // same document that has just refused the change.
                    change.change(document);
                } else {
                    ASSERT_FALSE(threw);
                }
                EXPECT_EQ(told.changes, changesText ? 1 : 0);
                ASSERT_NO_FATAL_FAILURE(ExpectWalks(document, change.is));
                // Nothing failed, so a second pass would only repeat this one.
                if (!failed) break;
            }
            if (!failed) break;
        }
    }
}

// A new step needs room in the history; the history grows only now and then, so each count of
// steps before is tried, past where it first has to grow, with each allocation failing in turn.
TEST(OutOfMemory, AStepThatGrowsTheHistoryFailsBeforeTheTextChanges) {
    for (std::size_t steps = 0; steps <= 40; ++steps) {
        SCOPED_TRACE(::testing::Message() << "after " << steps << " steps");
        for (std::size_t passing = 0;; ++passing) {
            TextDocument document(WordCodes());
            for (std::size_t step = 0; step < steps; ++step)
                document.Replace(step, step, "x");
            const Snapshot before = SnapshotOf(document);
            bool threw = false;
            {
                FailingAllocation failing(passing);
                try {
                    document.Replace(steps, steps, "y");
                } catch (const std::bad_alloc&) {
                    threw = true;
                }
            }
            // The Replace made at most `passing` allocations and so met none that failed: this
            // count of steps is done.
            if (!failed) {
                ASSERT_FALSE(threw);
                break;
            }
            ASSERT_TRUE(threw);
            ASSERT_EQ(SnapshotOf(document), before) << "after " << passing << " allocations";
        }
    }
}

// Rows are told of a change after the text changed, when nothing can be taken back: forgetting
// kept row starts must not allocate, and so cannot fail.
class RowsObserver final : public TextDocument::Observer {
public:
    explicit RowsObserver(Rows& rows) : rows_(rows) {}
    void TextChanged(const TextDocument::Change& change) noexcept override {
        const std::size_t before = allocations;
        if (failAllocations) {
            // The very first allocation would throw, and out of a noexcept function that means
            // std::terminate.
            FailingAllocation failing(0);
            rows_.Edited(change);
        } else {
            rows_.Edited(change);
        }
        allocationsWhileEdited = allocations - before;
    }
    void SelectionChanged() noexcept override {}
    bool failAllocations = false;
    // Kept for the test to read once Replace has returned.
    std::size_t allocationsWhileEdited = 0;

private:
    Rows& rows_;
};

TEST(OutOfMemory, RowsForgetKeptRowStartsWithoutAllocating) {
    std::mt19937 random(2);
    Text line(20000, ' ');
    for (char& code : line)
        code = "ab cde "[random() % 7];
    TextDocument document(WordCodes());
    // Three lines of 20000 codes, which start at 0, 20001 and 40002.
    document.Replace(0, 0, line + "\r" + line + "\r" + line);
    Rows rows(document);
    rows.SetMetrics(NarrowRows());
    RowsObserver observer(rows);
    document.SetObserver(&observer);
    // Changes within a line with kept row starts, before it, joining lines and breaking them.
    const struct {
        std::size_t from;
        std::size_t to;
        Text codes;
    } changes[] = {
        {30000, 30002, "x"}, {15000, 15000, "\r\r"}, {5000, 5001, ""},
        {20002, 20003, ""},  {40000, 40000, "y"},
    };
    // Every other change with each allocation failing, which would end the program.
    for (const auto& [from, to, codes] : changes) {
        SCOPED_TRACE(::testing::Message() << "replacing " << from << " to " << to);
        // Asking for the row at each line's end makes Rows work out row starts before every edit;
        // otherwise it might have none to forget, and the count of 0 would prove nothing.
        for (std::size_t i = 0; i <= document.LineBreakCount(); ++i)
            rows.RowStart(document.LineEnd(i));
        document.Replace(from, to, codes);
        // Starts false, so the first, third and fifth changes are only counted and the second and
        // fourth run with the failure armed.
        observer.failAllocations = !observer.failAllocations;
        EXPECT_EQ(observer.allocationsWhileEdited, 0u);
        // Rows that never saw the edits must agree with those that did, or a row start was kept
        // that should have been forgotten. The places compared are the edit, one up to 5000 codes
        // on, and the end of the text.
        Rows afresh(document);
        afresh.SetMetrics(NarrowRows());
        for (const std::size_t at : {from, std::min(from + 5000, document.Size()), document.Size()})
            EXPECT_EQ(rows.RowStart(at), afresh.RowStart(at)) << "at " << at;
    }
}

}  // namespace
