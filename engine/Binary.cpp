// The binary notation: "01000001 01000010".

#include <algorithm>
#include <array>
#include <cstring>

#include "Engine.h"
#include "Internal.h"
#include "Kernels.h"
#include "ReadParts.h"

namespace converter {

namespace {

constexpr std::size_t kGroupSize = 8;
constexpr std::size_t kShortestLastGroup = 1;  // a short last group reads however short it is

constexpr std::size_t kItemSpan = kGroupSize + 1;  // "01000001 "

// Each code's group and the space after it, written by ByteToBin once, so that the conversion
// copies instead of computing digits.
const internal::ItemTable<kItemSpan>& BinaryItems() {
    static const auto items = internal::TableOf<kGroupSize, kItemSpan>(ByteToBin);
    return items;
}

// The items of the `count` codes at `codes`, each with its space after it, at `out`; gives the
// end of what it wrote.
char* WriteItems(const char* codes, std::size_t count, char* out,
                 const internal::VectorKernels* vector, bool stream) {
    const std::size_t done = vector != nullptr ? vector->writeBinary(codes, count, out, stream) : 0;
    out += done * kItemSpan;
    const auto& items = BinaryItems();
    for (std::size_t i = done; i < count; ++i) {
        std::memcpy(out, items[static_cast<unsigned char>(codes[i])].data(), kItemSpan);
        out += kItemSpan;
    }
    return out;
}

using Cutter = internal::BinaryCutter;

// Reads [next, end) the scalar way; with `toItemStart`, only up to the first space, where the
// kernel of the writer's layout may take over again, whatever group is open.
void ReadScalar(const char*& next, const char* end, Cutter& groups, bool toItemStart) {
    while (next < end) {
        if (groups.AddWhole(next, end, internal::IsSpaceOrCr)) continue;
        const char code = *next++;
        if (!internal::IsSpaceOrCr(code)) {
            groups.Add(code);
        } else if (toItemStart && code == ' ') {
            return;
        }
    }
}

// Reads the runs of the joined text one after the other, as ReadRuns hands them on: the CRs
// between runs are removed like all others. Where a piece of a run leaves its last codes for the
// next, the kernel that reads the writer's own layout goes on over the seam in step with the
// items.
struct Reader {
    Cutter groups;
    const internal::VectorKernels* vector;

    Cutter& Groups() { return groups; }

    void Read(const char*& next, const char* end, internal::PieceEnd pieceEnd) {
        const char* const until =
            pieceEnd == internal::PieceEnd::kRunGoesOn ? end - internal::kSeamRoom : end;
        // A kernel has nothing to gain in fewer codes than one of its windows.
        const bool vectors = vector != nullptr && until - next >= internal::kShortestForKernels;
        while (next < until) {
            if (vectors) {
                const char* const from = next;
                next = vector->readBinaryItems(next, groups.KernelEnd(next, end), groups);
                if (next >= until) break;
                // Where the items kernel took less than a window, the text is not in the writer's
                // layout here.
                if (next - from < internal::kShortestForKernels) {
                    const char* const stretchEnd =
                        next + std::min(until - next, internal::kGeneralStretch);
                    next =
                        vector->readBinaryBlocks(next, groups.KernelEnd(next, stretchEnd), groups);
                }
            }
            // With the kernels, a block the scalar way before they try again.
            ReadScalar(next, vectors ? next + std::min<std::ptrdiff_t>(until - next, 32) : until,
                       groups, vectors);
        }
    }
};

// Reading in parts (see ReadInParts): every code but a space or CR is kept and settled as it is
// read, so what a part keeps is counted, and a group open at a cut holds the last codes kept.
struct InParts {
    static constexpr std::size_t kGroupSize = 8;
    using Last = internal::LastCodes<kGroupSize - 1>;

    struct Count {
        const internal::VectorKernels* vector = nullptr;
        std::size_t kept = 0;
        Last last;

        void Take(std::string_view codes) {
            kept += internal::CountKept(codes, vector);
            last.PushLastKept(
                codes, [](char code) { return !internal::IsSpaceOrCr(code); },
                [](char code) { return code; });
        }
    };

    struct State {
        std::size_t settled = 0;
        Last last;
    };

    static State After(State state, const Count& part) {
        state.settled += part.kept;
        state.last.Push(part.last);
        return state;
    }

    Reader Start(const State& state, char* begin) const {
        return {internal::CutterAfter<Cutter>(begin, state.settled, state.last), vector};
    }

    static void Finish(Reader& reader) { reader.groups.Finish(kShortestLastGroup); }

    const internal::VectorKernels* vector;
};

}  // namespace

Text ByteToBin(unsigned char code) {
    Text group(kGroupSize, '0');
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        if (code & (0x80 >> i)) group[i] = '1';
    }
    return group;
}

unsigned char BinToByte(std::string_view group) {
    unsigned value = 0;
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        value = (value << 1) | (i < group.size() && group[i] == '1');
    }
    return static_cast<unsigned char>(value);
}

ConversionResult TextToBinary(const LineList& lines) {
    return internal::TextToBinary(internal::Views(lines));
}

ConversionResult BinaryToText(const LineList& lines) {
    return internal::BinaryToText(internal::Views(lines));
}

namespace internal {

ConversionResult TextToBinary(const Views& lines) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t codes = chunks.joined;
    if (codes == 0) return std::nullopt;
    BinaryItems();  // made before the threads need it
    const internal::VectorKernels* const vector = internal::Vector();
    const bool stream = codes * kItemSpan >= internal::StreamFrom();
    return internal::JoinItems<kItemSpan>(
        lines, chunks, [vector, stream](const char* from, std::size_t count, char* out) {
            return WriteItems(from, count, out, vector, stream);
        });
}

ConversionResult BinaryToText(const Views& lines, internal::WrittenParts* written) {
    const internal::LineChunks chunks = internal::ChunksOf(lines);
    const std::size_t joined = chunks.joined;
    const std::size_t most = (joined + kGroupSize - 1) / kGroupSize;
    const internal::VectorKernels* const vector = internal::Vector();
    const unsigned parts = joined == 0 ? 1 : internal::ThreadsFor(joined);
    return internal::MakeTextUpTo(most, [&](char* const begin) {
        if (parts > 1)
            return internal::ReadInParts(lines, chunks, parts, begin, InParts{vector}, written);
        Reader reader{Cutter(begin), vector};
        internal::ReadText(lines, reader);
        reader.groups.Finish(kShortestLastGroup);
        return static_cast<std::size_t>(reader.groups.out - begin);
    });
}

}  // namespace internal

}  // namespace converter
