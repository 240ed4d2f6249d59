// The steps that undo and redo walk for a text held in pieces (TextDocument): how an edit joins
// the step before it, how much replaced text the steps may keep, and the undone steps that a new
// edit drops.
//
// An edit is recorded in two halves, so that the document's change stays all or nothing: Plan
// works out where the edit goes and takes every allocation that needs, changing nothing, before
// the text changes; Record, which cannot fail, puts it there afterwards.

#ifndef CONVERTER_UNDOHISTORY_H
#define CONVERTER_UNDOHISTORY_H

#include <cstddef>
#include <vector>

#include "Piece.h"

// Undo keeps up to this much replaced text; past it the oldest steps are forgotten, and a change
// that replaces more is not kept at all, so that undo never doubles a huge text.
inline constexpr std::size_t kUndoMemory = std::size_t{64} << 20;

class UndoHistory {
public:
    // How an edit joins the history: typed codes join the step before them up to a word's start
    // (the first one typed over a selection included), and runs of Backspace or of Delete join
    // into one step; anything else is a step of its own.
    enum class EditKind { Typing, Backspace, DeleteForward, Other };

    // One change that undo and redo swap: `length` codes from `from` now, and the pieces that
    // stood there in `swapped`. A press's Clear and Append are one step, and so is a run of
    // typing, of Backspace or of Delete.
    struct Step {
        std::size_t from;
        std::size_t length;
        std::vector<Piece> swapped;
        EditKind kind;
    };

    // An edit of the text: from `from` on, the codes of `removed` give way to `inserted` codes,
    // the first of which `startsWord` where it is a word's first code. An Append `closesGroup`:
    // it joins the step of the Clear before it.
    struct Edit {
        std::size_t from;
        std::vector<Piece> removed;
        std::size_t inserted;
        EditKind kind;
        bool startsWord;
        bool closesGroup;
    };

    // An edit with its place in the history, from Plan.
    class Entry {
    public:
        // The pieces the edit takes out of the text, until it is recorded.
        const std::vector<Piece>& Removed() const { return edit_.removed; }

    private:
        friend class UndoHistory;
        enum class Place { Join, JoinPieces, New, ForgetAll, Nothing };
        Entry(Edit edit, Place place) : edit_(std::move(edit)), place_(place) {}
        Edit edit_;
        Place place_;
        std::size_t removedLength_ = 0;
        std::vector<Piece> joined_;  // a run of Backspace or Delete with the step before
    };

    UndoHistory() { steps_.reserve(16); }

    // Where `edit` goes; takes the memory recording it needs, and changes nothing.
    Entry Plan(Edit edit);
    // Puts a planned edit in its place, once the text has changed. Cannot fail.
    void Record(Entry& entry) noexcept;
    // A Clear (of a text that `wasEmpty` or not) opens a group that the next Append joins.
    void OpenGroup(bool wasEmpty) noexcept;
    // The caret moved: typing from here on is a step of its own.
    void EndTyping() noexcept { typingContinues_ = false; }

    bool CanUndo() const { return undone_ < steps_.size(); }
    bool CanRedo() const { return undone_ > 0; }
    // The step an undo or a redo would swap.
    Step& ToUndo() { return steps_[steps_.size() - undone_ - 1]; }
    Step& ToRedo() { return steps_[steps_.size() - undone_]; }
    // The step ToUndo or ToRedo gave has been swapped: it now holds the pieces `current` that
    // stood in its place.
    void Undone(std::vector<Piece> current) noexcept;
    void Redone(std::vector<Piece> current) noexcept;

    // The codes of replaced text the steps keep.
    std::size_t Memory() const { return memory_; }

private:
    // Where a Clear leaves the group that the next Append closes.
    enum class Group { None, AfterEmptyText, Kept, Forgotten };

    Entry::Place PlaceOf(const Edit& edit, std::size_t removedLength) const;
    // Whether `edit` carries on the run of typing, Backspace or Delete that `last` holds.
    static bool Continues(const Edit& edit, std::size_t removedLength, const Step& last);
    void Exchange(Step& step, std::vector<Piece> current) noexcept;
    void DropUndoneSteps() noexcept;
    void ForgetOldestPastCap() noexcept;

    std::vector<Step> steps_;
    std::size_t undone_ = 0;  // how many of the last steps are undone
    std::size_t memory_ = 0;
    bool typingContinues_ = false;  // the next typed code may join the last step
    Group group_ = Group::None;
};

#endif  // CONVERTER_UNDOHISTORY_H
