// The symbol code: three symbols a code, the symbols of its octal digits.

#include <algorithm>
#include <array>
#include <cstring>

#include "Engine.h"
#include "Internal.h"
#include "Kernels.h"
#include "ReadParts.h"

namespace converter {

namespace {

constexpr std::size_t kGroupSize = 3;
constexpr std::size_t kShortestLastGroup = 2;  // one symbol left over is dropped
constexpr int kNotASymbol = -1;
// Stands in the open group for a blank inside the text, which holds a place but is no symbol.
constexpr char kHeldBlank = '\t';

constexpr std::array<int, 256> kSymbolValues = [] {
    std::array<int, 256> values{};
    values.fill(kNotASymbol);
    for (int digit = 0; digit < 8; ++digit) {
        values[static_cast<unsigned char>(SymbolDigits[digit])] = digit;
    }
    return values;
}();

bool IsSymbol(char code) { return kSymbolValues[static_cast<unsigned char>(code)] != kNotASymbol; }

// Each code's group, written by ByteToSymbols once.
const internal::ItemTable<kGroupSize>& SymbolItems() {
    static const auto items = internal::TableOf<kGroupSize, kGroupSize>(ByteToSymbols);
    return items;
}

// The groups of the `count` codes at `codes` at `out`; gives the end of what it wrote.
char* WriteGroups(const char* codes, std::size_t count, char* out,
                  const internal::VectorKernels* vector, bool stream) {
    const std::size_t done =
        vector != nullptr ? vector->writeSymbols(codes, count, out, stream) : 0;
    out += done * kGroupSize;
    const auto& items = SymbolItems();
    for (std::size_t i = done; i < count; ++i) {
        std::memcpy(out, items[static_cast<unsigned char>(codes[i])].data(), kGroupSize);
        out += kGroupSize;
    }
    return out;
}

using Cutter = internal::SymbolCutter;

// How many codes of the joined text stand before its first code above 32: all, if none is.
std::size_t LeadingBlanks(const internal::Views& lines) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) count += lines.Between();  // the CR between two lines
        const auto first = std::find_if_not(lines[i].begin(), lines[i].end(), internal::IsBlank);
        count += first - lines[i].begin();
        if (first != lines[i].end()) return count;
    }
    return count;
}

// How many codes of the joined text stand after its last code above 32.
std::size_t TrailingBlanks(const internal::Views& lines) {
    std::size_t count = 0;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (i + 1 < lines.size()) count += lines.Between();  // the CR between two lines
        const auto last = std::find_if_not(lines[i].rbegin(), lines[i].rend(), internal::IsBlank);
        count += last - lines[i].rbegin();
        if (last != lines[i].rend()) return count;
    }
    return count;
}

// Codes 0 to 32 are never symbols, so a blank inside the text only holds a place in its group.
// Blanks are therefore counted rather than kept, dropped at the start, and held back until a
// later code shows that they are not at the end. The CRs between runs are removed like all
// others, so the runs read one after the other, as ReadRuns hands them on.
struct Reader {
    Cutter groups;
    const internal::VectorKernels* vector;
    bool started = false;
    std::size_t heldBlanks = 0;

    Cutter& Groups() { return groups; }
    void Read(const char*& next, const char* end, internal::PieceEnd pieceEnd) {
        const char* const until =
            pieceEnd == internal::PieceEnd::kRunGoesOn ? end - internal::kSeamRoom : end;
        // A kernel has nothing to gain in fewer codes than one of its blocks.
        const bool vectors = vector != nullptr && until - next >= internal::kShortestForKernels;
        while (next < until) {
            if (vectors && started && heldBlanks == 0 &&
                std::all_of(groups.open, groups.open + groups.filled, IsSymbol)) {
                next = vector->readSymbolBlocks(next, groups.KernelEnd(next, until), groups);
            }
            // A block the scalar way before the kernel tries again.
            const char* const stop = next + std::min<std::ptrdiff_t>(until - next, 32);
            while (next < stop) {
                if (started && heldBlanks == 0 && groups.AddWhole(next, until, internal::IsBlank))
                    continue;
                const char code = *next++;
                if (internal::IsSpaceOrCr(code)) continue;
                if (internal::IsBlank(code)) {
                    heldBlanks += started;
                    continue;
                }
                started = true;
                for (; heldBlanks > 0; --heldBlanks)
                    groups.Add(kHeldBlank);
                groups.Add(code);
            }
        }
    }
};

// A blank that holds a place: one other than a space or CR, which are removed.
bool HoldsAPlace(char code) { return internal::IsBlank(code) && !internal::IsSpaceOrCr(code); }

// How many codes of `codes` hold a place.
std::size_t PlaceHolders(std::string_view codes) {
    return static_cast<std::size_t>(std::count_if(codes.begin(), codes.end(), HoldsAPlace));
}

// Reading in parts (see ReadInParts): what a part keeps from its first code above 32 to its last
// is what any reader that has started keeps; the blanks that hold a place before that first code
// are dropped or kept, and those after the last held, as the text before the part says.
struct InParts {
    static constexpr std::size_t kGroupSize = 3;
    using Last = internal::LastCodes<kGroupSize - 1>;

    struct Count {
        const internal::VectorKernels* vector = nullptr;
        bool started = false;      // whether it has a code above 32
        std::size_t leading = 0;   // blanks that hold a place before it
        std::size_t settled = 0;   // from it to the last code above 32
        std::size_t trailing = 0;  // blanks that hold a place after that
        Last last;                 // the last codes settled, as the open group holds them

        void Take(std::string_view codes) {
            const auto first = std::find_if_not(codes.begin(), codes.end(), internal::IsBlank);
            if (first == codes.end()) {
                (started ? trailing : leading) += PlaceHolders(codes);
                return;
            }
            const std::size_t before = PlaceHolders({codes.begin(), first});
            if (started) Settle(trailing + before);
            if (!started) leading += before;
            const auto end =
                std::find_if_not(codes.rbegin(), codes.rend(), internal::IsBlank).base();
            const std::string_view kept(first, end);
            settled += internal::CountKept(kept, vector);
            last.PushLastKept(
                kept, [](char code) { return !internal::IsSpaceOrCr(code); },
                [](char code) { return internal::IsBlank(code) ? kHeldBlank : code; });
            started = true;
            trailing = PlaceHolders({end, codes.end()});
        }

        // Settles `blanks` held blanks.
        void Settle(std::size_t blanks) {
            settled += blanks;
            for (std::size_t i = 0; i < std::min(blanks, kGroupSize - 1); ++i)
                last.Push(kHeldBlank);
        }
    };

    struct State {
        bool started = false;
        std::size_t heldBlanks = 0;
        std::size_t settled = 0;
        Last last;
    };

    static State After(State state, const Count& part) {
        if (!part.started) {
            if (state.started) state.heldBlanks += part.leading;
            return state;
        }
        if (state.started) {
            const std::size_t blanks = state.heldBlanks + part.leading;
            state.settled += blanks;
            for (std::size_t i = 0; i < std::min(blanks, kGroupSize - 1); ++i)
                state.last.Push(kHeldBlank);
        }
        state.settled += part.settled;
        state.last.Push(part.last);
        state.started = true;
        state.heldBlanks = part.trailing;
        return state;
    }

    Reader Start(const State& state, char* begin) const {
        return {internal::CutterAfter<Cutter>(begin, state.settled, state.last), vector,
                state.started, state.heldBlanks};
    }

    static void Finish(Reader& reader) { reader.groups.Finish(kShortestLastGroup); }

    const internal::VectorKernels* vector;
};

}  // namespace

namespace internal {

std::size_t TrimmedSize(const Views& lines) {
    const std::size_t size = JoinedSize(lines);
    const std::size_t lead = LeadingBlanks(lines);
    return lead == size ? 0 : size - lead - TrailingBlanks(lines);
}

}  // namespace internal

Text IntToOct(std::uint32_t value) {
    Text digits;
    do {
        digits.push_back(static_cast<char>('0' + (value & 7)));
        value >>= 3;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::int32_t OctToInt(std::string_view digits) {
    std::uint32_t value = 0;
    for (char digit : digits)
        value = value * 8 + static_cast<std::uint32_t>(digit - '0');
    return static_cast<std::int32_t>(value);
}

Text ByteToSymbols(unsigned char code) {
    Text group(kGroupSize, SymbolDigits[0]);
    const Text digits = IntToOct(code);
    std::transform(digits.begin(), digits.end(), group.end() - std::ssize(digits),
                   [](char digit) { return SymbolDigits[digit - '0']; });
    return group;
}

// The digits are read as OctToInt reads them, most significant first, without building the
// digit text.
std::int32_t SymbolsToByte(std::string_view group) {
    std::int32_t value = 0;
    for (char code : group.substr(0, kGroupSize)) {
        const int digit = kSymbolValues[static_cast<unsigned char>(code)];
        if (digit != kNotASymbol) value = value * 8 + digit;
    }
    return value;
}

ConversionResult TextToNonsens(const LineList& lines) {
    return internal::TextToNonsens(internal::Views(lines));
}

ConversionResult NonsensToText(const LineList& lines) {
    return internal::NonsensToText(internal::Views(lines));
}

namespace internal {

ConversionResult TextToNonsens(const Views& lines) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t size = chunks.joined;
    const std::size_t lead = LeadingBlanks(lines);
    if (lead == size) return Text();
    const std::size_t kept = size - lead - TrailingBlanks(lines);
    SymbolItems();  // made before the threads need it
    const internal::VectorKernels* const vector = internal::Vector();
    const bool stream = kept * kGroupSize >= internal::StreamFrom();
    return internal::MakeText(kept * kGroupSize, [&](char* out) {
        internal::WriteParts(lines, chunks, lead, kept, kGroupSize, out,
                             [vector, stream](const char* codes, std::size_t count, char* at) {
                                 return WriteGroups(codes, count, at, vector, stream);
                             });
    });
}

ConversionResult NonsensToText(const Views& lines, internal::WrittenParts* written) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t joined = chunks.joined;
    const internal::VectorKernels* const vector = internal::Vector();
    const unsigned parts = joined == 0 ? 1 : internal::ThreadsFor(joined);
    return internal::MakeTextUpTo(joined / kGroupSize + 1, [&](char* const begin) {
        if (parts > 1) {
            return internal::ReadInParts(lines, chunks, parts, begin, InParts{vector}, written);
        }
        Reader reader{Cutter(begin), vector};
        internal::ReadText(lines, reader);
        reader.groups.Finish(kShortestLastGroup);
        return static_cast<std::size_t>(reader.groups.out - begin);
    });
}

}  // namespace internal

}  // namespace converter
