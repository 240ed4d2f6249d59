// The AVX2 kernels of the six conversions and of the finder of line breaks, which Kernels.cpp puts
// in its table of vector kernels (see VectorKernels there for what each does). Built on x86 only;
// each carries its own target, so that the program runs on any x86-64 and calls them only where the
// processor has AVX2.

#ifndef CONVERTER_AVX2_KERNELS_H
#define CONVERTER_AVX2_KERNELS_H

#if defined(__x86_64__) || defined(__i386__)
#define CONVERTER_AVX2_KERNELS 1

#include <cstddef>
#include <cstdint>

#include "Internal.h"

namespace converter::internal::avx2 {

std::size_t WriteBinary(const char* codes, std::size_t count, char* out, bool stream);
std::size_t WriteHex(const char* codes, std::size_t count, char* out, bool stream);
std::size_t WriteSymbols(const char* codes, std::size_t count, char* out, bool stream);

const char* ReadBinaryItems(const char* next, const char* end, BinaryCutter& groups);
const char* ReadHexItems(const char* next, const char* end, HexCutter& pairs);

const char* ReadBinaryBlocks(const char* next, const char* end, BinaryCutter& groups);
const char* ReadHexBlocks(const char* next, const char* end, HexCutter& pairs);
const char* ReadSymbolBlocks(const char* next, const char* end, SymbolCutter& groups);

const char* FindLineBreak(const char* next, const char* end);
const char* CountLineBreaks(const char* text, const char* end, LineBreakTally& tally);
const char* FoldLineBreaks(const char* next, const char* end, char*& out, bool& afterCr);
const char* WriteLineStarts(const char* next, const char* end, std::size_t startOfNext,
                            PackedStarts& starts);
const char* CountKept(const char* next, const char* end, std::size_t& kept);
const char* CountHex(const char* next, const char* end, HexTally& tally);

}  // namespace converter::internal::avx2

#endif  // x86

#endif  // CONVERTER_AVX2_KERNELS_H
