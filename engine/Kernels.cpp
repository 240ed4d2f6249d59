// The one place where a conversion's code is chosen: the vector kernels where the processor has
// them and the scalar path is not forced.

#include <atomic>

#include "Kernels.h"
#include "avx2/Avx2Kernels.h"

namespace converter::internal {

namespace {

// Read afresh by each call of Vector, so a switch through UsePath changes later calls, while a
// table already handed out keeps working.
std::atomic<bool> scalarOnly{false};

}  // namespace

void UsePath(Path path) { scalarOnly = path == Path::kScalar; }

bool HasVectorKernels() {
#if defined(CONVERTER_AVX2_KERNELS)
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    }();
    return has;
#else
    return false;
#endif
}

const VectorKernels* Vector() {
#if defined(CONVERTER_AVX2_KERNELS)
    // Filled by position, so the order must follow the fields of VectorKernels: the three writers
    // share one signature, and swapping two would still compile.
    static constexpr VectorKernels kAvx2 = {
        avx2::WriteBinary,   avx2::WriteHex,         avx2::WriteSymbols,   avx2::ReadBinaryItems,
        avx2::ReadHexItems,  avx2::ReadBinaryBlocks, avx2::ReadHexBlocks,  avx2::ReadSymbolBlocks,
        avx2::FindLineBreak, avx2::CountLineBreaks,  avx2::FoldLineBreaks, avx2::WriteLineStarts,
        avx2::CountKept,     avx2::CountHex,
    };
    // Relaxed order is enough, since the flag publishes no other data.
    if (!scalarOnly.load(std::memory_order_relaxed) && HasVectorKernels()) return &kAvx2;
#endif
    return nullptr;
}

std::size_t CountKept(std::string_view codes, const VectorKernels* vector) {
    const char* next = codes.data();
    const char* const end = next + codes.size();
    std::size_t kept = 0;
    // Of 70 codes the kernel counts 64 and the loop the last 6; without a kernel the loop counts
    // all 70.
    if (vector != nullptr) next = vector->countKept(next, end, kept);
    for (; next < end; ++next)
        kept += !IsSpaceOrCr(*next);
    return kept;
}

}  // namespace converter::internal
