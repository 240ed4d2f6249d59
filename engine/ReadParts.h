// Reading one large text on several threads at once, each over its own part of the joined text
// and into its own part of the result, so that the reading and the first touch of the result's
// fresh memory spread over the cores, as the writers' do (see WriteParts). What they give is
// exactly what one thread reading the whole text gives; for a press, each thread then folds the
// line breaks of its part where they lie (see WrittenParts).
//
// A reader's state at a cut depends on all the text before it, so the text is read twice. The
// first pass counts, on the threads, what each part keeps, and the states at the cuts follow from
// those counts one after the other; the second pass reads each part, on the threads, from the
// state at its start into the place of the result where its groups begin.

#ifndef CONVERTER_READ_PARTS_H
#define CONVERTER_READ_PARTS_H

#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "Internal.h"
#include "Parts.h"

namespace converter::internal {

// The last codes of a sequence, at most `most` of them, in order: what a group open at a cut
// holds, the open codes being the last ones kept before it.
//   pushing "a", "b", "c" into LastCodes<2> leaves "bc"
template <std::size_t most>
struct LastCodes {
    void Push(char code) {
        if (size == most) std::memmove(codes, codes + 1, --size);
        codes[size++] = code;
    }

    void Push(const LastCodes& later) {
        for (std::size_t i = 0; i < later.size; ++i)
            Push(later.codes[i]);
    }

    // Pushes the last `most` codes of `text` that `keeps` keeps, in order, each as `as` gives it.
    template <typename Keeps, typename As>
    void PushLastKept(std::string_view text, Keeps keeps, As as) {
        std::size_t from = text.size();
        for (std::size_t found = 0; from > 0 && found < most;)
            found += keeps(text[--from]);
        for (; from < text.size(); ++from) {
            if (keeps(text[from])) Push(as(text[from]));
        }
    }

    // The last `count` codes, `count` at most `size`.
    const char* Last(std::size_t count) const { return codes + size - count; }

    char codes[most];
    std::size_t size = 0;
};

// A cutter that goes on after `settled` codes kept, whose groups so far were written from
// `begin` on, its open group holding the last of the codes kept before the cut.
template <typename Cutter, std::size_t most>
Cutter CutterAfter(char* begin, std::size_t settled, const LastCodes<most>& last) {
    Cutter cutter(begin + settled / Cutter::kSize);
    cutter.filled = settled % Cutter::kSize;
    std::memcpy(cutter.open, last.Last(cutter.filled), cutter.filled);
    return cutter;
}

// The codes of the joined text from `from` up to `to` read with `reader.Read` as ReadText reads
// the whole text, in three steps where they take in several views: the rest of the first view,
// the views between, whole, and the start of the last one. `ending` is how the last piece ends:
// kRunEnds at the end of the text, kStretchEnds where the text goes on after `to`.
template <typename Reader>
void ReadBetween(const Views& text, Place from, Place to, PieceEnd ending, Reader& reader) {
    const auto read = [&](const std::string_view* views, std::size_t count, PieceEnd end) {
        ReadText(Views(views, count, text.Between()), reader, end);
    };
    if (from.line == to.line) {
        const std::string_view piece = text[from.line].substr(from.offset, to.offset - from.offset);
        return read(&piece, 1, ending);
    }
    // A CR follows the first view and the views between, where they are lines.
    const PieceEnd viewEnds = text.AreLines() ? PieceEnd::kRunEnds : PieceEnd::kStretchEnds;
    const std::string_view head = text[from.line].substr(from.offset);
    read(&head, 1, viewEnds);
    if (to.line > from.line + 1)
        read(text.data() + from.line + 1, to.line - from.line - 1, viewEnds);
    const std::string_view tail = text[to.line].substr(0, to.offset);
    read(&tail, 1, ending);
}

// Reads the joined text of `text`, which `chunks` (ChunksOf(text)) cut, in `parts` parts, one a
// thread, into the result at `begin`; gives how many codes it wrote. Each thread finds where its
// part begins from the chunk it falls in. `family` says how its reader reads in parts:
//   kGroupSize                       the codes each code of the result is read from
//   Count, with Take(codes)          the first pass over a part, handed its codes span by span,
//                                    its `vector` the family's `vector`, the kernels it reads with
//   State, with `settled`            the reader's state at a cut, the codes settled before it
//   After(state, count)              the state after a part that starts in `state`
//   Start(state, out)                a reader in `state` whose groups begin at `out`
//   Finish(reader)                   settles what the last part holds at the end of the text
// Each part but the last stops its kernels short of the next part's first group (see KernelEnd),
// so that no two threads store to the same place. Where `written` is given, each thread folds
// and counts the line breaks of what it wrote, a stretch at a time, right after, and says there
// where it wrote them.
template <typename Family>
std::size_t ReadInParts(const Views& text, const LineChunks& chunks, unsigned parts, char* begin,
                        const Family& family, WrittenParts* written = nullptr) {
    const std::size_t joined = chunks.joined;
    assert(joined > 0 && parts > 0 && parts <= kMostThreads);
    const std::size_t each = (joined + parts - 1) / parts;
    parts = static_cast<unsigned>((joined + each - 1) / each);
    std::array<Place, kMostThreads + 1> places{};
    places[parts] = {text.size() - 1, text[text.size() - 1].size()};
    std::array<typename Family::Count, kMostThreads> counts;
    RunParts(parts, [&](unsigned part) {
        places[part] = chunks.PlaceOf(text, part * each);
        // Counted on the thread's own stack: the counts of neighbouring parts share cache lines.
        typename Family::Count count;
        count.vector = family.vector;
        ForEachSpan(text, places[part], std::min(each, joined - part * each),
                    [&](std::string_view codes) { count.Take(codes); });
        counts[part] = count;
    });
    std::array<typename Family::State, kMostThreads + 1> states{};
    for (unsigned part = 0; part < parts; ++part)
        states[part + 1] = Family::After(states[part], counts[part]);
    char* end = begin;
    RunParts(parts, [&](unsigned part) {
        auto reader = family.Start(states[part], begin);
        const bool last = part + 1 == parts;
        char* const limit = begin + states[part + 1].settled / Family::kGroupSize;
        if (!last) reader.Groups().limit = limit;
        const PieceEnd ending = last ? PieceEnd::kRunEnds : PieceEnd::kStretchEnds;
        // What each stretch gave is folded and counted right after, while it is in the cache,
        // behind the reader: folding only ever moves codes towards the part's start.
        char* const first = begin + states[part].settled / Family::kGroupSize;
        const char* counted = first;
        char* folded = first;
        bool afterCr = false;
        const auto fold = [&] {
            if (!written) return;
            char* const out = reader.Groups().out;
            WrittenParts::Part& mine = written->parts[part];
            if (counted == first && out > first) mine.startsWithLf = *first == '\n';
            folded = FoldAndCount({counted, static_cast<std::size_t>(out - counted)}, folded,
                                  afterCr, mine);
            counted = out;
        };
        Place at = places[part];
        for (std::size_t left = std::min(each, joined - part * each); left > 0;) {
            const std::size_t step = written ? std::min(left, kCountedStretch) : left;
            left -= step;
            Place next = places[part + 1];
            if (left > 0) {
                next = at;
                Advance(text, next, step);
            }
            ReadBetween(text, at, next, left == 0 ? ending : PieceEnd::kStretchEnds, reader);
            fold();
            at = next;
        }
        assert(last || reader.Groups().out == limit);
        if (last) {
            Family::Finish(reader);
            fold();
            end = reader.Groups().out;
        }
        if (written) {
            written->parts[part].from = static_cast<std::size_t>(first - begin);
            written->parts[part].folded = static_cast<std::size_t>(folded - first);
            written->parts[part].endsWithCr = afterCr;
        }
    });
    if (written) written->count = parts;
    return static_cast<std::size_t>(end - begin);
}

}  // namespace converter::internal

#endif  // CONVERTER_READ_PARTS_H
