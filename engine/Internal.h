// Steps shared by the conversion sources and not part of the engine's interface.

#ifndef CONVERTER_INTERNAL_H
#define CONVERTER_INTERNAL_H

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <memory>
#include <string_view>

#include "Engine.h"
#include "Parts.h"

namespace converter::internal {

// The codes that TrimEnds removes at the ends of a text: 0 to 32.
inline bool IsBlank(char code) { return static_cast<unsigned char>(code) <= 32; }

inline bool IsSpaceOrCr(char code) { return code == ' ' || code == CR; }

// The text a conversion reads, in the views the caller handed over: the lines of a line list,
// with one CR between two neighbours, or the stretches of a Stretches, with nothing between them.
// The steps below take either; "the joined text" is the text the views hold.
class Views {
public:
    explicit Views(const LineList& lines) : Views(lines.data(), lines.size(), 1) {}
    explicit Views(const Stretches& text) : Views(text.views.data(), text.views.size(), 0) {}
    // The `count` views at `views`, lines where `between` is 1, stretches where it is 0.
    Views(const std::string_view* views, std::size_t count, std::size_t between)
        : views_(views), size_(count), between_(between) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view operator[](std::size_t i) const { return views_[i]; }
    const std::string_view* data() const { return views_; }
    // The codes between two neighbours: 1 (a CR) for lines, 0 for stretches.
    std::size_t Between() const { return between_; }
    bool AreLines() const { return between_ == 1; }

private:
    const std::string_view* views_;
    std::size_t size_;
    std::size_t between_;
};

struct WrittenParts;

// The conversions on either kind of views; the public ones hand them their line list. A reader
// read on several threads says at `written`, where given, how it wrote its parts.
ConversionResult TextToBinary(const Views& text);
ConversionResult BinaryToText(const Views& text, WrittenParts* written = nullptr);
ConversionResult TextToHex(const Views& text);
ConversionResult HexToText(const Views& text, WrittenParts* written = nullptr);
ConversionResult TextToNonsens(const Views& text);
ConversionResult NonsensToText(const Views& text, WrittenParts* written = nullptr);

// The size of the joined text.
std::size_t JoinedSize(const Views& text);

// From this many lines on, a list's line sizes are summed on several threads.
inline constexpr std::size_t kManyLines = std::size_t{1} << 18;

// The size of TrimEnds of the joined text, the codes that TextToNonsens writes.
std::size_t TrimmedSize(const Views& text);

// Whether view `i` and the next lie one after the other in one buffer, for lines with their CR
// between them, so that the joined text holds them as they stand in memory. The byte after a
// line is read only where the next line's view begins right after it.
inline bool NextInMemory(const Views& text, std::size_t i) {
    if (i + 1 >= text.size()) return false;
    const char* const end = text[i].data() + text[i].size();
    if (end == nullptr) return false;
    if (!text.AreLines()) return text[i + 1].data() == end;
    return text[i + 1].data() == end + 1 && *end == CR;
}

// The longest piece of a run or span of the joined text that ForEachRun and ForEachSpan hand on
// at once, so that the codes their search for neighbouring lines reads are still in the cache
// when the conversion reads them.
inline constexpr std::size_t kLongestRun = std::size_t{64} << 10;

// Hands `take(piece, ends)` the joined text of `lines` as runs of memory, in order: each run
// holds one line or several neighbouring ones that lie in one buffer with their one CR between
// them, and a CR stands between any two runs. A run is handed on in pieces of some kLongestRun
// codes, cut after the CR that follows a line, each piece beginning where the one before it
// ended; `ends` is true for the last piece of a run.
template <typename Take>
void ForEachRun(const LineList& list, Take&& take) {
    const Views lines(list);
    for (std::size_t line = 0; line < lines.size();) {
        const char* begin = lines[line].data();
        for (;;) {
            const char* end = lines[line].data() + lines[line].size();
            bool goesOn = NextInMemory(lines, line);
            while (goesOn && static_cast<std::size_t>(end - begin) < kLongestRun) {
                ++line;
                end = lines[line].data() + lines[line].size();
                goesOn = NextInMemory(lines, line);
            }
            ++line;
            if (!goesOn) {
                take(std::string_view(begin, static_cast<std::size_t>(end - begin)), true);
                break;
            }
            take(std::string_view(begin, static_cast<std::size_t>(end + 1 - begin)), false);
            begin = end + 1;
        }
    }
}

// The codes at the end of a piece of a run that a reader may leave for the next piece, which
// hands them on again: more than any kernel needs to see beyond a window.
inline constexpr std::ptrdiff_t kSeamRoom = 256;

// The fewest codes a reader hands its kernels: in a shorter piece, such as a short line on its
// own, calling them costs more than they save.
inline constexpr std::ptrdiff_t kShortestForKernels = 64;

// How a piece that a reader reads ends: its run goes on after it in the same memory (the reader
// may stop up to kSeamRoom codes short and be handed them again), the text goes on in other
// memory with nothing between (the reader reads to the end and keeps what it holds open), or a CR
// or the end of the text follows (the reader reads to the end and settles what it held back).
enum class PieceEnd { kRunGoesOn, kStretchEnds, kRunEnds };

// The most codes a reader's general kernel reads at a time before the kernel of the writer's own
// layout tries again, once the reader is back at an item's start. After a stray code the items
// kernel tries again at the next item's start at once, whatever group it left open; the general
// kernel runs only where it took less than a window there, so that a text in another layout
// costs the items kernel's try once every kGeneralStretch codes.
inline constexpr std::ptrdiff_t kGeneralStretch = 2048;

// Lines on their own shorter than this are read together, copied into one run (see ReadRuns).
inline constexpr std::size_t kShortLine = 256;

// Whether the view of line `i + 1` begins one byte after the view of line `i` ends, so that the
// two lie in one buffer if that byte is a CR. Reads the views alone.
inline bool ViewFollows(const Views& lines, std::size_t i) {
    if (i + 1 >= lines.size()) return false;
    const char* const end = lines[i].data() + lines[i].size();
    return end != nullptr && lines[i + 1].data() == end + 1;
}

// Reads the runs of the joined text of `lines` with `reader.Read(next, end, pieceEnd)` as though
// each run were read at once: `Read` reads on from `next` towards `end`, moving `next` on, and
// where the run goes on after `end` it may stop up to kSeamRoom codes before `end`, so that its
// kernels go on over the seam between two pieces of a run at the place they reached, in step
// with the notation. The reader is a value: its codes written so far and its state.
//
// A piece is found from the lines' views alone, some kLongestRun codes of lines whose views
// follow one another, and the bytes between them are checked to be CRs only once it is read,
// while they are still in the cache: looking at each of them first would take a pass over the
// input of its own. Where one is not a CR, the reader is set back to what it was before the
// piece and reads it again only up to that byte, as the end of its run.
//
// Short lines on their own, each a text of its own, are copied one after the other with the CR
// between them into a run of some kLongestRun codes, which is read like lines in one buffer: the
// kernels then read many of them at once rather than the scalar code each one by itself.
//
// `ending` is how the last piece ends: kRunEnds where the joined text ends there, kStretchEnds
// where it goes on after these lines with no CR between, as a part of a longer text does.
template <typename Reader>
void ReadRuns(const Views& lines, Reader& reader, PieceEnd ending = PieceEnd::kRunEnds) {
    const char* next = nullptr;
    bool fresh = true;     // whether the next piece starts a run
    bool staging = false;  // whether a run of short lines is being copied
    // What of that run the reader has still to read: `stagedSize` codes, in a buffer made only
    // where short lines come, and not cleared first, since each part of a text has its own.
    std::unique_ptr<char[]> staged;
    std::size_t stagedSize = 0;
    const auto readStaged = [&](PieceEnd pieceEnd) {
        const char* from = staged.get();
        reader.Read(from, staged.get() + stagedSize, pieceEnd);
        const auto read = static_cast<std::size_t>(from - staged.get());
        std::memmove(staged.get(), from, stagedSize - read);
        stagedSize -= read;
        staging = pieceEnd != PieceEnd::kRunEnds;
    };
    const auto stage = [&](std::string_view line) {
        if (!staged) staged = std::make_unique_for_overwrite<char[]>(kLongestRun + kShortLine + 1);
        if (staging) staged[stagedSize++] = CR;
        staging = true;
        std::memcpy(staged.get() + stagedSize, line.data(), line.size());
        stagedSize += line.size();
        if (stagedSize >= kLongestRun) readStaged(PieceEnd::kRunGoesOn);
    };
    for (std::size_t line = 0; line < lines.size();) {
        const char* const begin = lines[line].data();
        if (fresh) next = begin;
        std::size_t last = line;
        const char* end = begin + lines[line].size();
        // end + 1 is where the next line's view begins where the two lie in one buffer.
        while (last + 1 < lines.size() && end != nullptr && lines[last + 1].data() == end + 1 &&
               static_cast<std::size_t>(end - begin) < kLongestRun) {
            ++last;
            end = lines[last].data() + lines[last].size();
        }
        const bool goesOn = ViewFollows(lines, last);
        if (last == line && !goesOn) {  // a line on its own: nothing to check
            if (lines[line].size() < kShortLine && fresh) {
                stage(lines[line]);
                ++line;
                continue;
            }
            if (staging) readStaged(PieceEnd::kRunEnds);
            reader.Read(next, end, line + 1 == lines.size() ? ending : PieceEnd::kRunEnds);
            fresh = true;
            ++line;
            continue;
        }
        if (staging) readStaged(PieceEnd::kRunEnds);
        const Reader before = reader;
        const char* const nextBefore = next;
        const PieceEnd runEnd = last + 1 == lines.size() ? ending : PieceEnd::kRunEnds;
        reader.Read(next, goesOn ? end + 1 : end, goesOn ? PieceEnd::kRunGoesOn : runEnd);
        std::size_t notCr = line;  // the first line after which no CR stands
        const std::size_t checked = goesOn ? last + 1 : last;
        while (notCr < checked && lines[notCr].data()[lines[notCr].size()] == CR)
            ++notCr;
        if (notCr == checked) {
            fresh = !goesOn;
            line = last + 1;
            continue;
        }
        reader = before;
        next = nextBefore;
        reader.Read(next, lines[notCr].data() + lines[notCr].size(), PieceEnd::kRunEnds);
        fresh = true;
        line = notCr + 1;
    }
    if (staging) readStaged(ending);
}

// Reads the joined text with `reader.Read` as ReadRuns does: lines run by run, stretches one after
// the other, those that follow one another in memory at once, the reader's state going on from
// one to the next. `ending` is how the last piece ends, as for ReadRuns.
template <typename Reader>
void ReadText(const Views& text, Reader& reader, PieceEnd ending = PieceEnd::kRunEnds) {
    if (text.AreLines()) return ReadRuns(text, reader, ending);
    for (std::size_t view = 0; view < text.size();) {
        const char* const begin = text[view].data();
        const char* end = begin + text[view].size();
        for (; NextInMemory(text, view); ++view)
            end += text[view + 1].size();
        ++view;
        const char* next = begin;
        reader.Read(next, end, view == text.size() ? ending : PieceEnd::kStretchEnds);
    }
}

// Before a large text is first written, asks the system to back it with huge pages where it can,
// which saves most of the cost of faulting in fresh memory page by page.
void AdviseHugePages(char* begin, std::size_t size);

// The most that any kernel writes past the last code of its result: a reader's wide stores put a
// window's codes down whole and then move on by those it settled (see Avx2BinaryItems::Read and
// Avx2HexItems::Read and KeepPrefix); the writers' stores lie exactly over their items.
inline constexpr std::size_t kMostPastResult = 16;

// For the fuzzers: makes the next results on this thread with room for `room` codes only (or as
// many as they need, if fewer), the spare code and kMostPastResult more, and checks that a canary
// after those is whole once the result is written, so that a kernel's store past its result is
// caught even where the allocation would hold it. kUnguarded turns the check off again.
inline constexpr std::size_t kUnguarded = static_cast<std::size_t>(-1);
void GuardResults(std::size_t room);
std::size_t GuardedRoom();
void CheckCanary(const char* canary);
inline constexpr std::size_t kCanarySize = 32;
inline constexpr char kCanaryCode = static_cast<char>(0xA5);

// A text of at most `capacity` codes, as many as `fill` says it wrote through the pointer it is
// given, in one allocation and without first clearing it. Every result the engine gives is made
// here, with room for one code more than it holds: the window appends a line break to a result,
// and must not have to copy a result of a hundred megabytes to do so.
template <typename Fill>
Text MakeTextUpTo(std::size_t capacity, Fill fill) {
    Text text;
    const std::size_t room = std::min(capacity, GuardedRoom());
    const bool guarded = GuardedRoom() != kUnguarded;
    const std::size_t extra = guarded ? kMostPastResult + kCanarySize : 0;
    text.resize_and_overwrite(room + 1 + extra, [&](char* out, std::size_t) {
        AdviseHugePages(out, room);
        char* const canary = out + room + 1 + kMostPastResult;
        if (guarded) std::memset(canary, kCanaryCode, kCanarySize);
        const std::size_t written = fill(out);
        assert(written <= room);
        if (guarded) CheckCanary(canary);
        return written;
    });
    return text;
}

// A text of exactly `size` codes that `fill` writes through the pointer it is given.
template <typename Fill>
Text MakeText(std::size_t size, Fill fill) {
    return MakeTextUpTo(size, [&](char* out) {
        fill(out);
        return size;
    });
}

// A place in the joined text: code `offset` of view `line`, or, where `offset` is that view's
// size, the CR after a line, or the start of the stretch after a stretch.
struct Place {
    std::size_t line = 0;
    std::size_t offset = 0;
};

// Moves `place` on by `codes` codes of the joined text, which has at least that many after it.
inline void Advance(const Views& lines, Place& place, std::size_t codes) {
    while (codes > 0) {
        const std::size_t beforeCr = lines[place.line].size() - place.offset;
        if (codes <= beforeCr) {
            place.offset += codes;
            return;
        }
        codes -= beforeCr + lines.Between();
        ++place.line;
        place.offset = 0;
    }
}

// Hands `take` the `count` codes of the joined text from `place` on as spans of memory, in
// order: a span holds codes that lie one after the other in memory, the CRs between lines of one
// buffer included, and a CR between lines anywhere else is a span of its own.
template <typename Take>
void ForEachSpan(const Views& lines, Place place, std::size_t count, Take&& take) {
    static constexpr char kCr = CR;
    while (count > 0) {
        std::size_t line = place.line;
        const char* begin = lines[line].data() + place.offset;
        if (place.offset == lines[line].size() && !NextInMemory(lines, line)) {
            if (lines.AreLines()) {
                take(std::string_view(&kCr, 1));
                --count;
            }
            place = {line + 1, 0};
            continue;
        }
        // Only as far as the codes asked for, since a part of a result may stop well before the
        // end of the buffer, and kLongestRun at a time.
        const std::size_t most = std::min(count, kLongestRun);
        const char* end = lines[line].data() + lines[line].size();
        while (static_cast<std::size_t>(end - begin) < most && NextInMemory(lines, line)) {
            ++line;
            end = lines[line].data() + lines[line].size();
        }
        const std::size_t taken = std::min(count, static_cast<std::size_t>(end - begin));
        take(std::string_view(begin, taken));
        count -= taken;
        place = {line, lines[line].size()};
    }
}

// The item that stands for each code in a notation of fixed-width items, with the separator
// that follows each item where the notation has one: "01000001 ", "0x41 ", "!)!".
template <std::size_t span>
using ItemTable = std::array<std::array<char, span>, 256>;

// The items that `write` gives for the codes 0 to 255, each `width` codes long, each followed by
// spaces up to `span` codes.
template <std::size_t width, std::size_t span, typename Write>
ItemTable<span> TableOf(Write write) {
    ItemTable<span> table;
    for (int code = 0; code < 256; ++code) {
        const Text item = write(static_cast<unsigned char>(code));
        table[code].fill(' ');
        std::copy_n(item.begin(), width, table[code].begin());
    }
    return table;
}

// A list of lines cut into chunks of about as many lines each, with where each starts in the
// joined text: a place in it is found from the start of the chunk it falls in, over the lines of
// that chunk alone, rather than over every line before it.
struct LineChunks {
    std::size_t joined = 0;  // the size of the joined text
    unsigned count = 0;
    // Chunk `c` holds the lines from firstLine[c] to firstLine[c + 1], and the codes of the joined
    // text before it are codesBefore[c], its CRs counted; the entries at `count` are the end.
    std::array<std::size_t, kMostThreads + 1> firstLine{};
    std::array<std::size_t, kMostThreads + 1> codesBefore{};

    // Where code `code` of the joined text lies, as Advance from its start finds it.
    Place PlaceOf(const Views& lines, std::size_t code) const;
};

// `lines` in chunks: one for each thread that sums them where they are many, kMostThreads where
// one thread does.
LineChunks ChunksOf(const Views& lines);

// Writes the items of the `count` codes of the joined text from code `first` on, each `span`
// codes long, at `out`, on as many threads as ThreadsFor gives for their size. Each thread takes
// a stretch of codes whose items begin at a place known from its first code, a whole number of
// cache lines after `out`, and finds where that code lies itself, from the chunk of `chunks`
// (ChunksOf(lines)) it falls in; `write(codes, n, at)` writes the items of the n codes that lie
// in memory at `codes` at `at`, and gives the end of what it wrote.
template <typename Write>
void WriteParts(const Views& lines, const LineChunks& chunks, std::size_t first, std::size_t count,
                std::size_t span, char* out, const Write& write) {
    constexpr std::size_t kStep = 64;  // codes, whose items fill whole cache lines
    if (count == 0) return;
    const std::size_t most = (count + kStep - 1) / kStep;
    const std::size_t wanted = std::min<std::size_t>(ThreadsFor(count * span), most);
    const std::size_t each = (count + kStep * wanted - 1) / (kStep * wanted) * kStep;
    const auto parts = static_cast<unsigned>((count + each - 1) / each);
    RunParts(parts, [&](unsigned part) {
        const Place place = chunks.PlaceOf(lines, first + part * each);
        char* at = out + part * each * span;
        // Short spans (lines apart, and the CRs between them) are copied together first, so that
        // the kernels take whole blocks of them rather than the scalar code each one by itself.
        constexpr std::size_t kStaged = 4096;
        char staged[kStaged];
        std::size_t filled = 0;
        ForEachSpan(lines, place, std::min(each, count - part * each), [&](std::string_view codes) {
            const bool isShort = codes.size() < kShortLine;
            if (!isShort || filled + codes.size() > kStaged) {
                at = write(staged, filled, at);
                filled = 0;
            }
            if (!isShort) {
                at = write(codes.data(), codes.size(), at);
                return;
            }
            std::memcpy(staged + filled, codes.data(), codes.size());
            filled += codes.size();
        });
        at = write(staged, filled, at);
    });
}

// Results of kStreamFrom codes and more are written past the cache: they are far larger than
// it, and nothing reads them before they have left it. StreamFrom gives the size in force, which
// UseStreamFrom sets for the tests, fuzzers and benchmarks (kStreamFrom again to undo).
inline constexpr std::size_t kStreamFrom = std::size_t{32} << 20;
std::size_t StreamFrom();
void UseStreamFrom(std::size_t size);

// Every code of the joined text of `lines`, which `chunks` (ChunksOf(lines)) cut, as its item,
// the items separated by one space, as `write(codes, n, at)` writes the items of n codes, each
// with its space after it.
//   JoinItems<5>(lines, ChunksOf(lines), WriteHex) == "0x48 0x69" for {"Hi"}
// The last item's space lands in the one code of room that every result has past its end.
template <std::size_t span, typename Write>
Text JoinItems(const Views& lines, const LineChunks& chunks, const Write& write) {
    const std::size_t codes = chunks.joined;
    if (codes == 0) return Text();
    return MakeText(codes * span - 1,
                    [&](char* out) { WriteParts(lines, chunks, 0, codes, span, out, write); });
}

// Cuts the codes it is given into groups of `size` and writes the code that `read` gives for each
// group at `out`. The vector kernels take over the open group and `out` where they run.
template <std::size_t size, unsigned char (*read)(std::string_view)>
class GroupCutter {
public:
    static constexpr std::size_t kSize = size;

    explicit GroupCutter(char* to) : out(to) {}

    void Add(char code) {
        open[filled++] = code;
        if (filled == size) {
            *out++ = static_cast<char>(read(std::string_view(open, size)));
            filled = 0;
        }
    }

    // Takes the group at the front of [next, end) where it stands, when nothing is pending and
    // none of its codes is one that `stops` a whole group (a space or CR, say), which is how a
    // notation usually comes; says whether it did.
    template <typename Stops>
    bool AddWhole(const char*& next, const char* end, Stops stops) {
        if (filled != 0 || end - next < static_cast<std::ptrdiff_t>(size)) return false;
        for (std::size_t i = 0; i < size; ++i) {
            if (stops(next[i])) return false;
        }
        *out++ = static_cast<char>(read(std::string_view(next, size)));
        next += size;
        return true;
    }

    // Reads the last, shorter group too, if it holds at least `shortest` codes.
    void Finish(std::size_t shortest) {
        if (filled > 0 && filled >= shortest) *out++ = static_cast<char>(read({open, filled}));
    }

    static unsigned char Read(std::string_view group) { return read(group); }

    // How far from `next` towards `end` a kernel may read, so that its stores, up to
    // kMostPastResult past the groups it closes, stay before `limit`: each group it closes takes
    // `size` codes, the open ones among them. Reading less leaves the rest to the scalar code.
    //   with size 8, 3 codes open, out 20 codes before limit: next + 8 * (20 - 16) - 3
    const char* KernelEnd(const char* next, const char* end) const {
        if (limit == nullptr) return end;
        const std::ptrdiff_t room = limit - out - static_cast<std::ptrdiff_t>(kMostPastResult);
        const std::ptrdiff_t codes =
            room * static_cast<std::ptrdiff_t>(size) - static_cast<std::ptrdiff_t>(filled);
        return codes <= 0 ? next : next + std::min(codes, end - next);
    }

    char* out;        // where the code of the next group goes
    char open[size];  // the codes of the group being filled
    std::size_t filled = 0;
    // Where no kernel may store, for a part of a result that another thread writes on after;
    // nullptr for the end of the result.
    char* limit = nullptr;
};

// The value of a symbol group, modulo 256, as NonsensToText keeps it.
inline unsigned char SymbolGroupToCode(std::string_view group) {
    return static_cast<unsigned char>(SymbolsToByte(group) & 0xFF);
}

// What the hexadecimal reader's first pass over a part of a text (see ReadInParts) has found so
// far, once it has met a code other than "0", "x" or a space: the "0"s it holds, the codes it has
// settled and the last of them, and the code it read last, which tells how an "x" after it reads.
struct HexTally {
    std::size_t heldZeros = 0;
    std::size_t settled = 0;
    char last = 0;
    char previous = ' ';
};

// What a look through a text finds of its line breaks: a break starts at each CR and at each LF
// that is not the second code of a CR LF pair.
struct LineBreakTally {
    std::size_t crs = 0;
    std::size_t lfs = 0;
    std::size_t crLfPairs = 0;

    std::size_t LineBreaks() const { return crs + lfs - crLfPairs; }
};

// The CRs, LFs and CR LF pairs of `codes`, on the calling thread.
LineBreakTally TallyLineBreaks(std::string_view codes);

// Folds the line breaks of `codes` into one CR each at `out`, as FoldLineBreaks does, where the
// codes before them end in a CR if `afterCr`, whose LF then goes with it; leaves `afterCr` saying
// whether `codes` end in a CR. Gives the end of what it wrote; `out` may stand before `codes` in
// the same buffer, or at them.
char* FoldStretch(std::string_view codes, char* out, bool& afterCr);

// The parts of a text read back on several threads, as ReadInParts wrote them: where each starts
// in the result, how many codes it holds once its line breaks are folded, and what they held
// before, counted and folded by the thread that wrote them right after, while they were still in
// that thread's cache. A CR LF pair may stand across two parts here; each part folds and counts
// its codes as if the other were not there, and says how it starts and ends, so that the pair is
// found.
struct WrittenParts {
    struct Part {
        std::size_t from = 0;
        std::size_t folded = 0;
        LineBreakTally tally;
        bool startsWithLf = false;
        bool endsWithCr = false;
    };
    unsigned count = 0;  // none: the text was read on one thread and nothing counted
    std::array<Part, kMostThreads> parts{};
};

// How much of its text a thread reads before it folds and counts the line breaks of what it wrote,
// so that those codes are still in its cache: a few dozen kilobytes of them at most.
inline constexpr std::size_t kCountedStretch = std::size_t{128} << 10;

// Counts the line breaks of `codes` into `part` and folds them at `out`, `afterCr` saying whether
// the codes before them in the part end in a CR; gives the end of what it wrote.
inline char* FoldAndCount(std::string_view codes, char* out, bool& afterCr,
                          WrittenParts::Part& part) {
    if (codes.empty()) return out;
    const LineBreakTally more = TallyLineBreaks(codes);
    part.tally.crs += more.crs;
    part.tally.lfs += more.lfs;
    part.tally.crLfPairs += more.crLfPairs + (afterCr && codes.front() == '\n');
    return FoldStretch(codes, out, afterCr);
}

// Folds a text read on one thread in place, on several threads where it is big, each over a part
// of its own that no CR LF pair crosses; gives the parts.
FoldedParts FoldInPlace(char* codes, std::size_t size);

// The cutters of the three reading conversions, which the vector kernels take over.
using BinaryCutter = GroupCutter<8, BinToByte>;
using HexCutter = GroupCutter<2, HexToByte>;
using SymbolCutter = GroupCutter<3, SymbolGroupToCode>;

}  // namespace converter::internal

#endif  // CONVERTER_INTERNAL_H
