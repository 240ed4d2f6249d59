// The offsets where a text's lines start, kept as code editors keep them, so that an edit costs
// time in proportion to the edit and not to the number of lines.
//
// The starts lie in a split vector: an array with a gap where the last line was inserted or
// removed, so that lines broken or joined near one another move nothing but the gap. An edit
// inside a line moves every later start by the same amount; that shift is kept once, for all
// the starts after one line, and applied to them only as later edits pass over them (the lazy
// step), so typing anywhere in eight million lines touches one number a key. A text below 4 GiB
// keeps its starts in 32 bits, half the memory of a start per line.
//
// Line 0 always starts at 0. Only Reserve allocates; every edit after it cannot fail.

#ifndef CONVERTER_LINEINDEX_H
#define CONVERTER_LINEINDEX_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <variant>
#include <vector>

// An allocator whose vectors leave the elements they add as they are, unwritten: the room that
// Reserve makes for many lines is first written by the threads that write their starts, which so
// share the faults of its fresh pages, instead of one thread zeroing it all beforehand.
template <typename T>
struct UnwrittenAllocator : std::allocator<T> {
    UnwrittenAllocator() = default;
    template <typename U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}

    template <typename U>
    void construct(U* element) noexcept {
        ::new (static_cast<void*>(element)) U;
    }
    template <typename U, typename... Arguments>
    void construct(U* element, Arguments&&... arguments) {
        ::new (static_cast<void*>(element)) U(std::forward<Arguments>(arguments)...);
    }
};

class LineIndex {
    // The width of the starts while the text is below 4 GiB, and past that.
    using NarrowStart = std::uint32_t;
    using WideStart = std::uint64_t;

public:
    // What the index takes for each line, at most, while its text comes in below 4 GiB: its start,
    // in the old array and in the grown one side by side while Reserve grows them.
    static constexpr std::size_t kBytesPerLine = 2 * sizeof(NarrowStart);

    std::size_t Count() const;
    std::size_t Start(std::size_t line) const;
    // The last line that starts at or before `offset`.
    std::size_t LineOf(std::size_t offset) const;

    // Makes room for `more` lines, so that as many Inserts cannot fail, in a text whose lines
    // may start as far as `largestStart`.
    void Reserve(std::size_t more, std::size_t largestStart = 0);
    // Every line after `line` starts `shift` codes later (modulo 2^64, so earlier for a
    // negative amount).
    void Shift(std::size_t line, std::size_t shift) noexcept;
    // The lines that start where `write(starts)` writes, in order, become the lines from `line`
    // on, and the lines from there on move up by as many. `starts` points to starts of the width
    // the index holds (std::uint32_t or std::uint64_t), and `write` gives the end of what it
    // wrote, within the room of a Reserve: many lines go in at once, written where they stay.
    template <typename Write>
    void InsertStarts(std::size_t line, Write write) noexcept {
        Visit([&](auto& starts) { starts.InsertStarts(line, write); });
    }
    // Lines `first` to `first + count - 1` go; line 0 never does.
    void Remove(std::size_t first, std::size_t count) noexcept;

private:
    // Calls `act` with the starts in whichever width they are held.
    template <typename Act>
    decltype(auto) Visit(Act act) const {
        if (const auto* narrow = std::get_if<0>(&starts_)) return act(*narrow);
        return act(*std::get_if<1>(&starts_));
    }
    template <typename Act>
    decltype(auto) Visit(Act act) {
        if (auto* narrow = std::get_if<0>(&starts_)) return act(*narrow);
        return act(*std::get_if<1>(&starts_));
    }

    template <typename Offset>
    class SplitStarts {
    public:
        SplitStarts() : starts_{0}, gapStart_(1), gapEnd_(1) {}
        // The same starts, held wider.
        template <typename Narrower>
        explicit SplitStarts(const SplitStarts<Narrower>& narrower);

        std::size_t Count() const { return starts_.size() - GapSize(); }
        std::size_t Start(std::size_t line) const {
            return static_cast<Offset>(Stored(line) + (line > stepLine_ ? stepShift_ : 0));
        }
        std::size_t LineOf(std::size_t offset) const;
        void Reserve(std::size_t more);
        void Shift(std::size_t line, std::size_t shift) noexcept;
        template <typename Write>
        void InsertStarts(std::size_t line, Write write) noexcept {
            if (stepLine_ < line) StepForwardTo(line);
            MoveGap(line);
            Offset* const first = starts_.data() + gapStart_;
            const auto inserted = static_cast<std::size_t>(write(first) - first);
            gapStart_ += inserted;
            stepLine_ += inserted;
        }
        void Remove(std::size_t first, std::size_t count) noexcept;

    private:
        template <typename>
        friend class SplitStarts;

        std::size_t GapSize() const { return gapEnd_ - gapStart_; }
        Offset Stored(std::size_t line) const {
            return starts_[line < gapStart_ ? line : line + GapSize()];
        }
        Offset& Stored(std::size_t line) {
            return starts_[line < gapStart_ ? line : line + GapSize()];
        }
        void MoveGap(std::size_t line) noexcept;
        // Applies the pending shift to the lines up to `line`, which then carries the step.
        void StepForwardTo(std::size_t line) noexcept;
        // Takes the shift back out of the lines after `line`, which then carries the step.
        void StepBackTo(std::size_t line) noexcept;

        std::vector<Offset, UnwrittenAllocator<Offset>> starts_;
        std::size_t gapStart_;
        std::size_t gapEnd_;
        // The lines after stepLine_ start stepShift_ codes later than stored.
        std::size_t stepLine_ = 0;
        Offset stepShift_ = 0;
    };

    std::variant<SplitStarts<NarrowStart>, SplitStarts<WideStart>> starts_;
};

inline std::size_t LineIndex::Count() const {
    return Visit([](const auto& starts) { return starts.Count(); });
}
inline std::size_t LineIndex::Start(std::size_t line) const {
    return Visit([&](const auto& starts) { return starts.Start(line); });
}
inline std::size_t LineIndex::LineOf(std::size_t offset) const {
    return Visit([&](const auto& starts) { return starts.LineOf(offset); });
}
inline void LineIndex::Shift(std::size_t line, std::size_t shift) noexcept {
    Visit([&](auto& starts) { starts.Shift(line, shift); });
}
inline void LineIndex::Remove(std::size_t first, std::size_t count) noexcept {
    Visit([&](auto& starts) { starts.Remove(first, count); });
}

#endif  // CONVERTER_LINEINDEX_H
