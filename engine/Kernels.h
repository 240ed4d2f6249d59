// Which code a conversion runs: the vector kernels (engine/avx2/) where this processor has them,
// the scalar code of each family everywhere. The choice is made here, once per call, and nowhere
// else; the tests, fuzzers and benchmarks force either path through UsePath.

#ifndef CONVERTER_KERNELS_H
#define CONVERTER_KERNELS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Internal.h"

namespace converter::internal {

// The vector kernels of the six conversions and of the finder of line breaks. Each takes over where
// the scalar code hands it a stretch of codes and gives back how far it got; the scalar code does
// the rest, so a kernel may stop wherever it likes.
struct VectorKernels {
    // Writers: the items of the `count` codes at `codes`, written at `out` item after item, each
    // with its separator after it ("01000001 ", "0x41 ", "!)!"), a block of 32 codes at a time.
    // They write exactly the items of the codes they take, the first ones, nothing past them, and
    // give how many codes they took. With `stream`, for a result far larger than the caches, they
    // store past the cache.
    std::size_t (*writeBinary)(const char* codes, std::size_t count, char* out, bool stream);
    std::size_t (*writeHex)(const char* codes, std::size_t count, char* out, bool stream);
    std::size_t (*writeSymbols)(const char* codes, std::size_t count, char* out, bool stream);

    // Readers of the writers' own layout, a window of items at a time, whatever the cutter holds
    // open (the hexadecimal one: at most one code): a group open before the items shifts where
    // each group begins among their digits, as a stray code leaves it. They write the codes of
    // the groups they close at the cutter's `out`, leave it the codes of the group still open,
    // and give where they stopped.
    const char* (*readBinaryItems)(const char* next, const char* end, BinaryCutter& groups);
    const char* (*readHexItems)(const char* next, const char* end, HexCutter& pairs);

    // Readers of any notation, a block of 32 codes at a time, taking over the cutter's open group
    // and its `out`; they give where they stopped.
    const char* (*readBinaryBlocks)(const char* next, const char* end, BinaryCutter& groups);
    const char* (*readHexBlocks)(const char* next, const char* end, HexCutter& pairs);
    const char* (*readSymbolBlocks)(const char* next, const char* end, SymbolCutter& groups);

    // The first CR or LF in [next, end), or, where there is none, the place less than 32 codes
    // before `end` where it stopped looking.
    const char* (*findLineBreak)(const char* next, const char* end);
    // Adds to `tally` the CRs, the LFs and the CR LF pairs whose LF lies in whole blocks of 32
    // codes from `text`, the start of a text. Gives the place less than 32 codes before `end`
    // where it stopped.
    const char* (*countLineBreaks)(const char* text, const char* end, LineBreakTally& tally);
    // Writes the whole blocks of 32 codes from `next` at `out`, moving it on, with each line
    // break folded into one CR, as FoldLineBreaks does; `afterCr` says whether the code before
    // `next` was a CR, going in, and whether the last code it read was, coming out. `out` may be
    // `next`, or any place before it in the same text. Gives the place less than 32 codes before
    // `end` where it stopped.
    const char* (*foldLineBreaks)(const char* next, const char* end, char*& out, bool& afterCr);
    // Puts at `starts`, moving it on, where the line after each line break that ends in whole
    // blocks of 32 codes from `next` starts: `startOfNext` plus one plus the offset from `next`
    // of the break's last code, an LF or a CR that no LF follows. Looks at the code after a block
    // only where it lies before `end`. Gives the place less than 32 codes before `end` where it
    // stopped.
    const char* (*writeLineStarts)(const char* next, const char* end, std::size_t startOfNext,
                                   PackedStarts& starts);

    // Adds to `kept` the codes other than a space or CR in whole blocks of 32 from `next`, the
    // codes that the binary and symbol readers keep. Gives the place less than 32 codes before
    // `end` where it stopped.
    const char* (*countKept)(const char* next, const char* end, std::size_t& kept);
    // Goes on with `tally` over whole blocks of 32 codes from `next` for as long as each "x" in
    // them follows a "0" (and so takes it) or a code other than "0", "x" or a space (and so is
    // kept), the hexadecimal reader's writer's own layout; gives where it stopped.
    const char* (*countHex)(const char* next, const char* end, HexTally& tally);
};

// How many codes of `codes` are neither a space nor a CR, counted by `vector`'s kernel where it
// is given.  CountKept("01 0\r1", nullptr) == 4
std::size_t CountKept(std::string_view codes, const VectorKernels* vector);

// The vector kernels a conversion runs now: those of this processor, or none (nullptr) where it
// has none or the scalar path is forced.
const VectorKernels* Vector();

// Whether this build and processor have vector kernels at all.
bool HasVectorKernels();

// Which code the conversions run: the fastest this processor has, or the scalar code alone. For
// the tests, fuzzers and benchmarks; the program never calls it.
enum class Path { kFastest, kScalar };
void UsePath(Path path);

}  // namespace converter::internal

#endif  // CONVERTER_KERNELS_H
