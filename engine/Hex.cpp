// The hexadecimal notation: "0x41 0x42".

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "Engine.h"
#include "Internal.h"
#include "Kernels.h"
#include "ReadParts.h"

namespace converter {

namespace {

constexpr std::size_t kItemWidth = 4;  // "0x41"

// The value of each code as a hexadecimal digit of either case, 0 for any other code.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    for (unsigned char k = 0; k < 16; ++k) {
        const char digit = HexDigits[k];
        values[static_cast<unsigned char>(digit)] = k;
        if (digit >= 'A') values[static_cast<unsigned char>(digit - 'A' + 'a')] = k;
    }
    return values;
}();

constexpr std::size_t kItemSpan = kItemWidth + 1;  // "0x41 "

// Each code's item and the space after it.
constexpr internal::ItemTable<kItemSpan> kItems = [] {
    internal::ItemTable<kItemSpan> items{};
    for (int code = 0; code < 256; ++code) {
        items[code] = {'0', 'x', HexDigits[code >> 4], HexDigits[code & 15], ' '};
    }
    return items;
}();

// The items of the `count` codes at `codes`, each with its space after it, at `out`; gives the
// end of what it wrote.
char* WriteItems(const char* codes, std::size_t count, char* out,
                 const internal::VectorKernels* vector, bool stream) {
    const std::size_t done = vector != nullptr ? vector->writeHex(codes, count, out, stream) : 0;
    out += done * kItemSpan;
    for (std::size_t i = done; i < count; ++i) {
        std::memcpy(out, kItems[static_cast<unsigned char>(codes[i])].data(), kItemSpan);
        out += kItemSpan;
    }
    return out;
}

using Cutter = internal::HexCutter;

bool StopsAWholePair(char code) { return code == ' ' || code == CR || code == '0' || code == 'x'; }

// Hands `pairs` each code of a run that RemoveAll(" "), RemoveAll("0x") and RemoveAll(CR), in
// that order, would leave, without building any of those texts. Only a run of "0"s since the last
// CR or other code can still lose its last "0" to an "x", so those are held back until that is
// settled; a CR, between lines or inside one, settles them. With no "0" held, a pair without
// blanks, "0"s or "x"s passes as it stands. A run comes in pieces, as ReadRuns hands them on;
// the CR between two runs settles held "0"s like any other CR, so each run reads on its own.
struct Reader {
    Cutter pairs;
    const internal::VectorKernels* vector;
    std::size_t heldZeros = 0;  // of the run being read

    Cutter& Groups() { return pairs; }
    void Read(const char*& next, const char* end, internal::PieceEnd pieceEnd);
};

void Reader::Read(const char*& next, const char* end, internal::PieceEnd pieceEnd) {
    const char* const until =
        pieceEnd == internal::PieceEnd::kRunGoesOn ? end - internal::kSeamRoom : end;
    // A kernel has nothing to gain in fewer codes than one of its windows.
    const bool vectors = vector != nullptr && until - next >= internal::kShortestForKernels;
    while (next < until) {
        if (vectors && heldZeros == 0) {
            const char* const from = next;
            next = vector->readHexItems(next, pairs.KernelEnd(next, end), pairs);
            if (next >= until) break;
            // Where the items kernel took less than a window, the text is not in the writer's
            // layout here.
            if (next - from < internal::kShortestForKernels) {
                const char* const stretchEnd =
                    next + std::min(until - next, internal::kGeneralStretch);
                next = vector->readHexBlocks(next, pairs.KernelEnd(next, stretchEnd), pairs);
            }
        }
        // A block the scalar way before the kernels try again, or up to the next item's start,
        // where the items kernel may take over again.
        const char* const stop = next + std::min<std::ptrdiff_t>(until - next, 32);
        while (next < stop) {
            if (heldZeros == 0 && until - next >= 2 && next[0] == '0' && next[1] == 'x') {
                next += 2;  // a prefix with nothing held goes at once
                continue;
            }
            if (heldZeros == 0 && pairs.AddWhole(next, until, StopsAWholePair)) continue;
            const char code = *next++;
            if (code == ' ') {
                if (vectors && heldZeros == 0) break;
                continue;
            }
            if (code == 'x' && heldZeros > 0) {
                --heldZeros;
                continue;
            }
            if (code == '0') {
                ++heldZeros;
                continue;
            }
            for (; heldZeros > 0; --heldZeros)
                pairs.Add('0');
            if (code != CR) pairs.Add(code);
        }
    }
    if (pieceEnd != internal::PieceEnd::kRunEnds) return;
    for (; heldZeros > 0; --heldZeros)
        pairs.Add('0');
}

// Reading in parts (see ReadInParts). A part read from no "0"s held keeps what Reader keeps,
// but where "0"s are held at its cut, the "x"s it reads before its first code other than "0",
// "x" or a space that find none of its own "0"s held (its `unmatched` ones) each take one of
// those instead, and so are not kept; whatever held "0"s are left stay held until that code
// settles them, or after the part where it has none.
//   "x0x" after 2 held "0"s: its first "x" takes one of them, and 1 stays held below its own "0"
struct InParts {
    static constexpr std::size_t kGroupSize = 2;
    using Last = internal::LastCodes<kGroupSize - 1>;

    // The part read as Reader reads it from no held "0"s.
    struct Count {
        const internal::VectorKernels* vector = nullptr;
        bool settles = false;  // whether it has a code other than "0", "x" or a space
        std::size_t unmatched = 0;
        internal::HexTally tally;

        void Take(std::string_view codes) {
            const char* next = codes.data();
            const char* const end = next + codes.size();
            while (next < end) {
                if (settles && vector != nullptr) next = vector->countHex(next, end, tally);
                // A block the scalar way before the kernel tries again.
                for (const char* const stop = next + std::min<std::ptrdiff_t>(end - next, 32);
                     next < stop; ++next) {
                    Step(*next);
                }
            }
        }

        void Step(char code) {
            tally.previous = code;
            if (code == ' ') return;
            if (code == '0') {
                ++tally.heldZeros;
                return;
            }
            if (code == 'x' && tally.heldZeros > 0) {
                --tally.heldZeros;
                return;
            }
            if (code == 'x' && !settles) ++unmatched;
            if (tally.heldZeros > 0) tally.last = '0';
            tally.settled += tally.heldZeros;
            tally.heldZeros = 0;
            settles = settles || code != 'x';
            if (code == CR) return;
            ++tally.settled;
            tally.last = code;
        }
    };

    struct State {
        std::size_t settled = 0;
        std::size_t heldZeros = 0;
        Last last;
    };

    static State After(State state, const Count& part) {
        const std::size_t taken = std::min(state.heldZeros, part.unmatched);
        const std::size_t left = state.heldZeros - taken;
        if (part.settles) {
            state.settled += left + part.tally.settled - taken;
            if (part.tally.settled > taken) {
                state.last = {{part.tally.last}, 1};
            } else if (left > 0) {
                state.last = {{'0'}, 1};
            }
            state.heldZeros = part.tally.heldZeros;
            return state;
        }
        // Only "0"s, "x"s and spaces: what it settled are its unmatched "x"s.
        state.settled += part.unmatched - taken;
        if (part.unmatched > taken) state.last = {{'x'}, 1};
        state.heldZeros = left + part.tally.heldZeros;
        return state;
    }

    Reader Start(const State& state, char* begin) const {
        return {internal::CutterAfter<Cutter>(begin, state.settled, state.last), vector,
                state.heldZeros};
    }

    static void Finish(Reader&) {}

    const internal::VectorKernels* vector;
};

}  // namespace

unsigned char HexToByte(std::string_view pair) {
    assert(pair.size() == 2);
    return static_cast<unsigned char>(kDigitValues[static_cast<unsigned char>(pair[0])] * 16 +
                                      kDigitValues[static_cast<unsigned char>(pair[1])]);
}

ConversionResult TextToHex(const LineList& lines) {
    return internal::TextToHex(internal::Views(lines));
}

ConversionResult HexToText(const LineList& lines) {
    return internal::HexToText(internal::Views(lines));
}

namespace internal {

ConversionResult TextToHex(const Views& lines) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t codes = chunks.joined;
    const internal::VectorKernels* const vector = internal::Vector();
    const bool stream = codes * kItemSpan >= internal::StreamFrom();
    return internal::JoinItems<kItemSpan>(
        lines, chunks, [vector, stream](const char* from, std::size_t count, char* out) {
            return WriteItems(from, count, out, vector, stream);
        });
}

ConversionResult HexToText(const Views& lines, internal::WrittenParts* written) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t joined = chunks.joined;
    const internal::VectorKernels* const vector = internal::Vector();
    const unsigned parts = joined == 0 ? 1 : internal::ThreadsFor(joined);
    return internal::MakeTextUpTo(joined / 2, [&](char* const begin) {
        if (parts > 1)
            return internal::ReadInParts(lines, chunks, parts, begin, InParts{vector}, written);
        Reader reader{Cutter(begin), vector};
        internal::ReadText(lines, reader);
        return static_cast<std::size_t>(reader.pairs.out - begin);
    });
}

}  // namespace internal

}  // namespace converter
