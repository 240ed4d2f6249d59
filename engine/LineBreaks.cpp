// Finding, counting and folding the line breaks of a text that comes in, and where its lines
// start: the vector kernels look through blocks of codes, the scalar code finishes what they
// leave and runs alone where there are none.

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "Engine.h"
#include "Kernels.h"
#include "Parts.h"

namespace converter {

namespace {

// A lambda rather than a function, so that the searches below take it in rather than call it for
// each code.
constexpr auto IsCrOrLf = [](char code) { return code == CR || code == '\n'; };

}  // namespace

// Codes looked at one by one before the kernel's first step: many lines are short, and their end
// is found before a vector step would have been set up.
constexpr std::ptrdiff_t kNearCodes = 16;

std::size_t FindLineBreak(std::string_view codes, std::size_t from) {
    const char* next = codes.data() + from;
    const char* const end = codes.data() + codes.size();
    const char* const near = next + std::min(end - next, kNearCodes);
    next = std::find_if(next, near, IsCrOrLf);
    if (next == near) {
        if (const internal::VectorKernels* vector = internal::Vector())
            next = vector->findLineBreak(next, end);
    }
    return static_cast<std::size_t>(std::find_if(next, end, IsCrOrLf) - codes.data());
}

internal::LineBreakTally internal::TallyLineBreaks(std::string_view codes) {
    internal::LineBreakTally tally;
    const char* next = codes.data();
    const char* const end = codes.data() + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->countLineBreaks(next, end, tally);
    for (; next < end; ++next) {
        tally.crs += *next == CR;
        if (*next == '\n') {
            ++tally.lfs;
            tally.crLfPairs += next > codes.data() && next[-1] == CR;
        }
    }
    return tally;
}

namespace {

// Whether `at` falls between the CR and the LF of a pair, where no part of a text may end.
bool SplitsPair(std::string_view codes, std::size_t at) {
    return at > 0 && LineBreakLength(codes, at - 1) == 2;
}

// Going over a text for its line breaks touches no fresh memory and keeps up with memory's
// speed, so the threads pay from far smaller texts than a writer's: a text coming in after a
// press finds them still looking for work (see RunParts).
constexpr std::size_t kLineBreakBytesPerThread = std::size_t{256} << 10;

// How many parts a text of `codes` codes is cut into: one for each thread that goes over it.
unsigned PartsFor(std::size_t codes) {
    return static_cast<unsigned>(std::max<std::size_t>(
        1, std::min<std::size_t>(internal::ThreadsFor(codes, kLineBreakBytesPerThread), codes)));
}

std::string_view PartOf(std::string_view codes, const LineBreakParts& parts, unsigned part) {
    return codes.substr(parts[part].from, parts[part + 1].from - parts[part].from);
}

}  // namespace

// A big text is counted on several threads, each over its own part. No cut falls between the CR
// and the LF of a pair, so each part holds whole line breaks and counts as a text of its own.
LineBreakParts::LineBreakParts(std::string_view codes) : count_(PartsFor(codes.size())) {
    const std::size_t each = codes.size() / count_;
    for (unsigned part = 1; part < count_; ++part) {
        std::size_t cut = part * each;
        if (SplitsPair(codes, cut)) ++cut;
        parts_[part].from = cut;
    }
    parts_[count_].from = codes.size();
    std::array<internal::LineBreakTally, kMostParts> tallies{};
    internal::RunParts(count_, [&](unsigned part) {
        tallies[part] = internal::TallyLineBreaks(PartOf(codes, *this, part));
    });
    AddUp(tallies.data());
}

void LineBreakParts::AddUp(const internal::LineBreakTally* tallies) {
    for (unsigned part = 0; part < count_; ++part) {
        parts_[part].holdsLf = tallies[part].lfs > 0;
        parts_[part + 1].lineBreaksBefore =
            parts_[part].lineBreaksBefore + tallies[part].LineBreaks();
        parts_[part + 1].crLfPairsBefore = parts_[part].crLfPairsBefore + tallies[part].crLfPairs;
    }
}

// A key's one code, above all, is counted without the parts.
std::size_t CountLineBreaks(std::string_view codes) {
    if (PartsFor(codes.size()) == 1) return internal::TallyLineBreaks(codes).LineBreaks();
    return LineBreakParts(codes).LineBreaks();
}

namespace {

// The scalar loop works on a copy of the cursor of its own, which no store at its places can
// alias: otherwise each store through a byte pointer has the cursor read again from memory.
void WriteStartsOnOneThread(std::string_view codes, std::size_t first, PackedStarts& starts) {
    const char* next = codes.data();
    const char* const end = codes.data() + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->writeLineStarts(next, end, first, starts);
    PackedStarts out = starts;
    for (; next < end; ++next) {
        if (*next == '\n' || (*next == CR && (next + 1 == end || next[1] != '\n')))
            out.Put(first + static_cast<std::size_t>(next + 1 - codes.data()));
    }
    starts = out;
}

// The codes and the line breaks of each part of a text cut for the threads.
struct PartSize {
    std::size_t codes;
    std::size_t lineBreaks;
};
using PartSizes = std::array<PartSize, kMostParts>;

PartSizes SizesOf(const LineBreakParts& parts) {
    PartSizes sizes{};
    for (unsigned part = 0; part < parts.Count(); ++part) {
        sizes[part] = {parts[part + 1].from - parts[part].from,
                       parts[part + 1].lineBreaksBefore - parts[part].lineBreaksBefore};
    }
    return sizes;
}

// The parts' codes once folded, less their CR LF pairs: where their folded lines start.
PartSizes FoldedSizesOf(const LineBreakParts& parts) {
    PartSizes sizes = SizesOf(parts);
    for (unsigned part = 0; part < parts.Count(); ++part)
        sizes[part].codes -= parts[part + 1].crLfPairsBefore - parts[part].crLfPairsBefore;
    return sizes;
}

PartSizes SizesOf(const FoldedParts& parts) {
    PartSizes sizes{};
    for (unsigned part = 0; part < parts.Count(); ++part)
        sizes[part] = {parts[part].codes, parts[part].lineBreaks};
    return sizes;
}

// The most marks a part puts from no block on: its starts lie past its first code and at most
// past its last, in no more than codes / 256 + 2 blocks, and each start puts one mark at most.
// Summed over at most kMostParts parts, that is within MostBlockMarks of their codes and line
// breaks put together: the room the caller gives.
std::size_t MostMarksOfPart(PartSize size) {
    return std::min(size.lineBreaks, size.codes / 256 + 2);
}

// Runs `write(part, cursor)` for each of the `count` parts of `sizes` (RunParts), and gives
// `starts` moved past all their starts, as one cursor putting them in order would leave it. A
// part's places go where the line breaks of the parts before it end; how many marks a part puts
// is known only once it has run, so each puts them in a region of its own, from no block on, and
// once all are done each region moves down after the marks before it, less its first mark where
// that is the block the part before ended in.
template <typename Write>
PackedStarts WriteInParts(PackedStarts starts, const PartSizes& sizes, unsigned count,
                          const Write& write) {
    assert(count <= kMostParts);
    // Where each part's starts go, and after the last part, where they all end.
    std::array<PackedStarts, kMostParts + 1> regions{};
    regions[0] = starts;
    for (unsigned part = 0; part < count; ++part) {
        const PackedStarts& region = regions[part];
        const std::size_t lineBreaks = sizes[part].lineBreaks;
        regions[part + 1] = {region.places + lineBreaks,
                             region.marks + MostMarksOfPart(sizes[part]), region.line + lineBreaks,
                             kNoBlock};
    }
    PackedStarts next = regions[count];
    assert(static_cast<std::size_t>(next.marks - starts.marks) <=
           MostBlockMarks(
               std::accumulate(sizes.begin(), sizes.begin() + count, std::size_t{0},
                               [](std::size_t codes, PartSize size) { return codes + size.codes; }),
               next.line - starts.line));
    std::array<PackedStarts, kMostParts> cursors{};
    std::copy_n(regions.begin(), count, cursors.begin());
    internal::RunParts(count, [&](unsigned part) { write(part, cursors[part]); });
    BlockMark* marks = starts.marks;
    std::size_t block = starts.block;
    for (unsigned part = 0; part < count; ++part) {
        assert(cursors[part].line == regions[part + 1].line);
        assert(cursors[part].marks <= regions[part + 1].marks);
        const BlockMark* from = regions[part].marks;
        const BlockMark* const to = cursors[part].marks;
        if (from == to) continue;
        if (from->block == block) ++from;
        block = to[-1].block;
        if (marks != from)
            std::memmove(marks, from, static_cast<std::size_t>(to - from) * sizeof(BlockMark));
        marks += to - from;
    }
    next.marks = marks;
    next.block = block;
    return next;
}

// Each part's starts go where the line breaks of the parts before it end.
void WriteStarts(std::string_view codes, std::size_t first, PackedStarts& starts,
                 const LineBreakParts& parts) {
    assert(parts.Codes() == codes.size());
    if (parts.Count() == 1) return WriteStartsOnOneThread(codes, first, starts);
    starts = WriteInParts(
        starts, SizesOf(parts), parts.Count(), [&](unsigned part, PackedStarts& cursor) {
            WriteStartsOnOneThread(PartOf(codes, parts, part), first + parts[part].from, cursor);
        });
}

// A text for one thread is written in one pass; a bigger one is counted first.
void WriteStarts(std::string_view codes, std::size_t first, PackedStarts& starts) {
    if (PartsFor(codes.size()) == 1) return WriteStartsOnOneThread(codes, first, starts);
    WriteStarts(codes, first, starts, LineBreakParts(codes));
}

}  // namespace

PackedStarts WriteLineStarts(std::string_view codes, std::size_t first, PackedStarts starts) {
    WriteStarts(codes, first, starts);
    return starts;
}

namespace {

// Each part's starts go where the line breaks of the parts before it end, each from where the
// codes of the parts before it end. One part alone is cut up for the threads where it is big.
void WriteStartsOfParts(const char* buffer, const FoldedParts& parts, std::size_t first,
                        PackedStarts& starts) {
    if (parts.Count() == 0) return;
    const auto codesOf = [&](unsigned part) {
        return std::string_view(buffer + parts[part].from, parts[part].codes);
    };
    if (parts.Count() == 1) return WriteStarts(codesOf(0), first, starts);
    std::array<std::size_t, kMostParts + 1> codesBefore{};
    for (unsigned part = 0; part < parts.Count(); ++part)
        codesBefore[part + 1] = codesBefore[part] + parts[part].codes;
    starts = WriteInParts(
        starts, SizesOf(parts), parts.Count(), [&](unsigned part, PackedStarts& cursor) {
            WriteStartsOnOneThread(codesOf(part), first + codesBefore[part], cursor);
        });
}

}  // namespace

PackedStarts WriteLineStarts(const char* buffer, const FoldedParts& parts, std::size_t first,
                             PackedStarts starts) {
    WriteStartsOfParts(buffer, parts, first, starts);
    return starts;
}

FoldedParts::FoldedParts(std::initializer_list<Part> parts)
    : FoldedParts(parts.begin(), static_cast<unsigned>(parts.size())) {}

FoldedParts::FoldedParts(const Part* parts, unsigned count) {
    assert(count <= kMostParts);
    for (unsigned part = 0; part < count; ++part) {
        if (parts[part].codes == 0) continue;
        assert(count_ == 0 ||
               parts_[count_ - 1].from + parts_[count_ - 1].codes <= parts[part].from);
        parts_[count_++] = parts[part];
        codes_ += parts[part].codes;
        lineBreaks_ += parts[part].lineBreaks;
    }
}

// Only an LF needs folding: a lone CR stays as it is. So the text is copied from LF to LF, and
// an LF becomes a CR, or goes where a CR stands before it.
char* internal::FoldStretch(std::string_view codes, char* out, bool& afterCr) {
    const char* next = codes.data();
    const char* const end = next + codes.size();
    if (const internal::VectorKernels* vector = internal::Vector())
        next = vector->foldLineBreaks(next, end, out, afterCr);
    while (next < end) {
        const auto* lf =
            static_cast<const char*>(std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
        const char* const until = lf == nullptr ? end : lf;
        // Read before the copy, which in place may stand over the codes before it.
        if (until > next) afterCr = until[-1] == CR;
        // Nothing moves in place until the first CR LF pair has been folded.
        if (out != next) std::memmove(out, next, static_cast<std::size_t>(until - next));
        out += until - next;
        if (lf == nullptr) break;
        if (!afterCr) *out++ = CR;
        afterCr = false;
        next = lf + 1;
    }
    return out;
}

namespace {

char* FoldOnOneThread(std::string_view codes, char* out) {
    bool afterCr = false;
    return internal::FoldStretch(codes, out, afterCr);
}

// How many codes at the front of `codes` fold into `wanted` codes at least (or all of them), with
// no CR LF pair split.
std::size_t FrontGiving(std::string_view codes, std::size_t wanted) {
    std::size_t front = std::min(wanted, codes.size());
    for (;;) {
        if (SplitsPair(codes, front)) ++front;
        const std::size_t given =
            front - internal::TallyLineBreaks(codes.substr(0, front)).crLfPairs;
        if (given >= wanted || front == codes.size()) return front;
        front = std::min(codes.size(), front + (wanted - given));
    }
}

// Folding a part a stretch at a time, and writing the starts of each stretch's folded codes
// right after, reads the codes from memory once: the second look finds them in the cache.
constexpr std::size_t kStretchInCache = std::size_t{16} << 10;

// Folds `codes` at `out`, and where `starts` is given puts there the starts of the folded
// lines, `first` being the start of `out`.
void FoldOnOneThread(std::string_view codes, char* out, std::size_t first, PackedStarts* starts) {
    if (starts == nullptr) {
        FoldOnOneThread(codes, out);
        return;
    }
    for (std::size_t from = 0; from < codes.size();) {
        std::size_t to = std::min(codes.size(), from + kStretchInCache);
        if (SplitsPair(codes, to)) ++to;
        char* const end = FoldOnOneThread(codes.substr(from, to - from), out);
        WriteStartsOnOneThread(std::string_view(out, static_cast<std::size_t>(end - out)), first,
                               *starts);
        first += static_cast<std::size_t>(end - out);
        out = end;
        from = to;
    }
}

// A big text is folded on several threads, each over its own part, whose place in what is
// written the CR LF pairs before it give, and whose starts WriteInParts puts after those of the
// parts before it. A part's first codes, as many as those pairs, are where the parts would meet: in
// place they land on codes that the part before may still have to read, and the kernel of the part
// before may store past its last code by as many codes as it dropped. So they go to a buffer of
// their own, put in place once every part is done; where that buffer cannot be had, one thread
// folds it all. In place, a part that holds no LF and that no pair before it moves stays as it
// is, and only its starts are written.
void FoldInParts(std::string_view codes, char* out, const LineBreakParts& parts, std::size_t first,
                 PackedStarts* starts) {
    assert(parts.Codes() == codes.size());
    const bool inPlace = out == codes.data();
    const auto foldPart = [&](unsigned part, std::string* front, PackedStarts* startsOfPart) {
        std::string_view codesOfPart = PartOf(codes, parts, part);
        const std::size_t pairsBefore = parts[part].crLfPairsBefore;
        if (inPlace && pairsBefore == 0 && !parts[part].holdsLf) {
            if (startsOfPart != nullptr)
                WriteStartsOnOneThread(codesOfPart, first + parts[part].from, *startsOfPart);
            return;
        }
        const std::size_t at = parts[part].from - pairsBefore;
        std::size_t folded = 0;
        if (front != nullptr) {
            const std::size_t taken = FrontGiving(codesOfPart, pairsBefore);
            front->resize(static_cast<std::size_t>(
                FoldOnOneThread(codesOfPart.substr(0, taken), front->data()) - front->data()));
            if (startsOfPart != nullptr) WriteStartsOnOneThread(*front, first + at, *startsOfPart);
            folded = front->size();
            codesOfPart.remove_prefix(taken);
        }
        FoldOnOneThread(codesOfPart, out + at + folded, first + at + folded, startsOfPart);
    };
    if (parts.Count() == 1) return foldPart(0, nullptr, starts);
    std::vector<std::string> fronts;
    try {
        fronts.resize(parts.Count());
        // FrontGiving gives at most one code more than it is asked for.
        for (unsigned part = 1; part < parts.Count(); ++part) {
            if (parts[part].crLfPairsBefore > 0)
                fronts[part].resize(parts[part].crLfPairsBefore + 1);
        }
    } catch (const std::bad_alloc&) {
        return FoldOnOneThread(codes, out, first, starts);
    }
    const auto frontOf = [&](unsigned part) {
        return parts[part].crLfPairsBefore > 0 ? &fronts[part] : nullptr;
    };
    if (starts == nullptr) {
        internal::RunParts(parts.Count(),
                           [&](unsigned part) { foldPart(part, frontOf(part), nullptr); });
    } else {
        *starts = WriteInParts(*starts, FoldedSizesOf(parts), parts.Count(),
                               [&](unsigned part, PackedStarts& startsOfPart) {
                                   foldPart(part, frontOf(part), &startsOfPart);
                               });
    }
    for (unsigned part = 1; part < parts.Count(); ++part)
        std::memcpy(out + parts[part].from - parts[part].crLfPairsBefore, fronts[part].data(),
                    fronts[part].size());
}

}  // namespace

// Each part folds towards its own start, so that none waits on the pairs of the parts before it;
// one without an LF is left as it is.
FoldedParts internal::FoldInPlace(char* codes, std::size_t size) {
    const std::string_view text(codes, size);
    const LineBreakParts cut(text);
    std::array<FoldedParts::Part, kMostParts> parts{};
    internal::RunParts(cut.Count(), [&](unsigned part) {
        const std::string_view codesOfPart = PartOf(text, cut, part);
        char* const from = codes + cut[part].from;
        const char* const end =
            cut[part].holdsLf ? FoldOnOneThread(codesOfPart, from) : from + codesOfPart.size();
        parts[part] = {cut[part].from, static_cast<std::size_t>(end - from),
                       cut[part + 1].lineBreaksBefore - cut[part].lineBreaksBefore};
    });
    return FoldedParts(parts.data(), cut.Count());
}

char* FoldLineBreaks(std::string_view codes, char* out) {
    if (PartsFor(codes.size()) == 1) return FoldOnOneThread(codes, out);
    const LineBreakParts parts(codes);
    FoldInParts(codes, out, parts, 0, nullptr);
    return out + codes.size() - parts.CrLfPairs();
}

PackedStarts FoldLineBreaksWritingStarts(std::string_view codes, char* out,
                                         const LineBreakParts& parts, std::size_t first,
                                         PackedStarts starts) {
    FoldInParts(codes, out, parts, first, &starts);
    return starts;
}

}  // namespace converter
