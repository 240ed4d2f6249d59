/*
 * Keeps the steps that undo and redo walk, each holding the pieces to swap back in and the length
 * of the codes that stand in their place. An edit comes through twice: Plan picks its place and
 * takes the memory for it, which may throw, then Record files it without allocating, so nothing
 * else may change the history between the two. Undone steps stay at the end of the list, counted
 * by `undone_`, until Record drops them.
 */
#include "UndoHistory.h"

#include <algorithm>
#include <utility>

namespace {

// Grows `items` to hold `size` at least, doubling, so that a run of edits does not copy them
// each time.
template <typename Item>
void MakeRoom(std::vector<Item>& items, std::size_t size) {
    if (size > items.capacity()) items.reserve(std::max(size, 2 * items.capacity()));
}

}  // namespace

UndoHistory::Entry UndoHistory::Plan(Edit edit) {
    // Length and place are worked out before the move below empties `edit`.
    const std::size_t removedLength = LengthOf(edit.removed);
    const Entry::Place place = PlaceOf(edit, removedLength);
    Entry entry(std::move(edit), place);
    entry.removedLength_ = removedLength;
    if (place == Entry::Place::JoinPieces) {
        // Backspace takes the codes before the run's, Delete those after it.
        const std::vector<Piece>& before =
            entry.edit_.kind == EditKind::Backspace ? entry.edit_.removed : steps_.back().swapped;
        const std::vector<Piece>& after =
            entry.edit_.kind == EditKind::Backspace ? steps_.back().swapped : entry.edit_.removed;
        entry.joined_.reserve(before.size() + after.size());
        entry.joined_ = before;
        entry.joined_.insert(entry.joined_.end(), after.begin(), after.end());
    }
    // Record drops the undone steps before it adds this one: of 5 steps with 2 undone, room for 4
    // is enough.
    if (place == Entry::Place::New) MakeRoom(steps_, steps_.size() - undone_ + 1);
    return entry;
}

UndoHistory::Entry::Place UndoHistory::PlaceOf(const Edit& edit, std::size_t removedLength) const {
    using enum Entry::Place;
    const Group group = edit.closesGroup ? group_ : Group::None;
    if (group == Group::Forgotten) return Nothing;
    const Step* last = steps_.empty() || undone_ > 0 ? nullptr : &steps_.back();
    // An edit wholly inside what the last step put in needs no pieces of its own, since undoing
    // that step takes out the whole stretch. After a Clear the step is 0 long at 0, so an Append
    // at 0 that removes nothing fits.
    if (group == Group::Kept && last && edit.from >= last->from &&
        edit.from + removedLength <= last->from + last->length) {
        return Join;
    }
    if (typingContinues_ && last && last->kind == edit.kind &&
        Continues(edit, removedLength, *last)) {
        return edit.kind == EditKind::Typing ? Join : JoinPieces;
    }
    // A removal larger than the cap takes the older steps with it, since their offsets hold only
    // once this edit is undone.
    return removedLength > kUndoMemory ? ForgetAll : New;
}

bool UndoHistory::Continues(const Edit& edit, std::size_t removedLength, const Step& last) {
    switch (edit.kind) {
        case EditKind::Typing:
            return removedLength == 0 && last.from + last.length == edit.from && !edit.startsWord;
        case EditKind::Backspace:
            // With the "c" of "abc" gone, the step is at 2; a Backspace that takes "b" is at 1,
            // and 1 + 1 meets it.
            return edit.inserted == 0 && edit.from + removedLength == last.from && last.length == 0;
        case EditKind::DeleteForward:
            return edit.inserted == 0 && edit.from == last.from && last.length == 0;
        case EditKind::Other:
            break;
    }
    return false;
}

void UndoHistory::Record(Entry& entry) noexcept {
    using enum Entry::Place;
    const Edit& edit = entry.edit_;
    group_ = Group::None;
    if (entry.place_ != Nothing) DropUndoneSteps();
    typingContinues_ = edit.kind != EditKind::Other;
    switch (entry.place_) {
        case Join:
            // The difference may wrap below zero, but the sum comes out right: 5 long, 2 put in
            // and 3 removed gives 4.
            steps_.back().length += edit.inserted - entry.removedLength_;
            break;
        case JoinPieces:
            steps_.back().from = edit.from;
            steps_.back().swapped = std::move(entry.joined_);
            memory_ += entry.removedLength_;
            break;
        case New:
            steps_.push_back({edit.from, edit.inserted, std::move(entry.edit_.removed), edit.kind});
            memory_ += entry.removedLength_;
            break;
        case ForgetAll:
            steps_.clear();
            memory_ = 0;
            typingContinues_ = false;
            break;
        case Nothing:
            break;
    }
    ForgetOldestPastCap();
}

// Has to follow the Record of the Clear, which sets `group_` back to None.
void UndoHistory::OpenGroup(bool wasEmpty) noexcept {
    typingContinues_ = false;
    if (wasEmpty) {
        group_ = Group::AfterEmptyText;
        return;
    }
    // The Clear's own step is kept where it emptied the text as its last step.
    const bool kept =
        undone_ == 0 && !steps_.empty() && steps_.back().from == 0 && steps_.back().length == 0;
    group_ = kept ? Group::Kept : Group::Forgotten;
}

// Turns a step round. One that put 5 codes in place of 3 counts 3 in `memory_`; undone, it holds
// the 5 taken out, so `memory_` grows by 2 and its length becomes 3. The cap is not applied here
// but at the next Record.
void UndoHistory::Exchange(Step& step, std::vector<Piece> current) noexcept {
    const std::size_t length = LengthOf(step.swapped);
    memory_ = memory_ - length + step.length;
    step.length = length;
    step.swapped = std::move(current);
    typingContinues_ = false;
    group_ = Group::None;
}

void UndoHistory::Undone(std::vector<Piece> current) noexcept {
    Exchange(ToUndo(), std::move(current));
    ++undone_;
}

void UndoHistory::Redone(std::vector<Piece> current) noexcept {
    Exchange(ToRedo(), std::move(current));
    --undone_;
}

void UndoHistory::DropUndoneSteps() noexcept {
    const auto firstUndone = steps_.end() - static_cast<std::ptrdiff_t>(undone_);
    for (auto step = firstUndone; step != steps_.end(); ++step)
        memory_ -= LengthOf(step->swapped);
    steps_.erase(firstUndone, steps_.end());
    undone_ = 0;
}

// Even the newest step may go, which is why PlaceOf checks for a last step before it continues a
// run.
void UndoHistory::ForgetOldestPastCap() noexcept {
    std::size_t forgotten = 0;
    while (memory_ > kUndoMemory && forgotten < steps_.size()) {
        memory_ -= LengthOf(steps_[forgotten].swapped);
        ++forgotten;
    }
    steps_.erase(steps_.begin(), steps_.begin() + static_cast<std::ptrdiff_t>(forgotten));
}
