// Steps shared by the conversion sources and not part of the engine's interface.

#ifndef CONVERTER_INTERNAL_H
#define CONVERTER_INTERNAL_H

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <string_view>

#include "Engine.h"

namespace converter::internal {

// The codes that TrimEnds removes at the ends of a text: 0 to 32.
inline bool IsBlank(char code) { return static_cast<unsigned char>(code) <= 32; }

inline bool IsSpaceOrCr(char code) { return code == ' ' || code == CR; }

// The size of JoinLines(lines).
std::size_t JoinedSize(const LineList& lines);

// Hands `take` the joined text of `lines` as runs of memory, in order: each run holds one line or
// several neighbouring ones that lie in one buffer with their one CR between them, and a CR
// stands between any two runs. The byte after a line is read only where the next line's view
// begins right after it.
template <typename Take>
void ForEachRun(const LineList& lines, Take&& take) {
    for (std::size_t first = 0; first < lines.size();) {
        const char* const begin = lines[first].data();
        const char* end = begin + lines[first].size();
        std::size_t next = first + 1;
        for (; next < lines.size() && lines[next].data() == end + 1 && *end == CR; ++next)
            end = lines[next].data() + lines[next].size();
        take(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        first = next;
    }
}

// Hands `take` each code of JoinLines(lines), without building it.
template <typename Take>
void ForEachJoinedCode(const LineList& lines, Take&& take) {
    bool first = true;
    ForEachRun(lines, [&](std::string_view run) {
        if (!first) take(CR);
        first = false;
        for (char code : run)
            take(code);
    });
}

// Before a large text is first written, asks the system to back it with huge pages where it can,
// which saves most of the cost of faulting in fresh memory page by page.
void AdviseHugePages(char* begin, std::size_t size);

// A text of at most `capacity` codes, as many as `fill` says it wrote through the pointer it is
// given, in one allocation and without first clearing it. Every result the engine gives is made
// here, with room for one code more than it holds: the window appends a line break to a result,
// and must not have to copy a result of a hundred megabytes to do so.
template <typename Fill>
Text MakeTextUpTo(std::size_t capacity, Fill fill) {
    Text text;
    text.resize_and_overwrite(capacity + 1, [&](char* out, std::size_t) {
        AdviseHugePages(out, capacity);
        const std::size_t written = fill(out);
        assert(written <= capacity);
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

// The item that stands for each code in a notation of fixed-width items.
template <std::size_t width>
using ItemTable = std::array<std::array<char, width>, 256>;

// The items that `write` gives for the codes 0 to 255, each `width` codes long.
template <std::size_t width, typename Write>
ItemTable<width> TableOf(Write write) {
    ItemTable<width> table;
    for (int code = 0; code < 256; ++code) {
        const Text item = write(static_cast<unsigned char>(code));
        std::copy_n(item.begin(), width, table[code].begin());
    }
    return table;
}

// Every code of JoinLines(lines) as its item, the items separated by one space.
//   JoinItems({"Hi"}, hexItems) == "0x48 0x69"
template <std::size_t width>
Text JoinItems(const LineList& lines, const ItemTable<width>& items) {
    const std::size_t codes = JoinedSize(lines);
    return MakeTextUpTo(codes * (width + 1), [&](char* out) {
        ForEachJoinedCode(lines, [&](char code) {
            std::memcpy(out, items[static_cast<unsigned char>(code)].data(), width);
            out[width] = ' ';
            out += width + 1;
        });
        return codes == 0 ? 0 : codes * (width + 1) - 1;  // less the space after the last item
    });
}

// Cuts the codes it is given into groups of `size` and writes the code that `read` gives for each
// group at `out`. The vector kernels take over the open group and `out` where they run.
template <std::size_t size, unsigned char (*read)(std::string_view)>
class GroupCutter {
public:
    static constexpr std::size_t kSize = size;

    explicit GroupCutter(char* out) : out(out) {}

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

    char* out;        // where the code of the next group goes
    char open[size];  // the codes of the group being filled
    std::size_t filled = 0;
};

// Which code the reading conversions run. The vector kernels run only where the processor has
// them; the scalar code runs everywhere, and the tests and fuzzers compare the two.
enum class ReaderPath { kFastest, kScalar };
void UseReaderPath(ReaderPath path);

// Whether the reading conversions now run their vector kernels.
bool RunVectorReaders();

// Whether this build and processor have the vector kernels at all.
bool HasVectorReaders();

}  // namespace converter::internal

#endif  // CONVERTER_INTERNAL_H
