// The AVX2 kernel that finds line breaks: 64 codes a step, since a text of hundreds of megabytes
// often holds none at all.

#include "avx2/Avx2.h"

#if defined(CONVERTER_AVX2_KERNELS)

namespace converter::internal::avx2 {

namespace {

// A bit per code of the block: set where the code is a CR or an LF.
CONVERTER_AVX2 inline std::uint32_t LineBreakCodes(__m256i codes) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(CR)),
                                             _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n')))));
}

}  // namespace

CONVERTER_AVX2 const char* FindLineBreak(const char* next, const char* end) {
    for (; end - next >= 64; next += 64) {
        const std::uint64_t low = LineBreakCodes(Load32(next));
        const std::uint64_t high = LineBreakCodes(Load32(next + 32));
        const std::uint64_t found = low | (high << 32);
        if (found != 0) return next + __builtin_ctzll(found);
    }
    if (end - next >= 32) {
        const std::uint32_t found = LineBreakCodes(Load32(next));
        if (found != 0) return next + __builtin_ctz(found);
        next += 32;
    }
    return next;
}

// Many short lines are counted 32 codes a step rather than a line a step: a break starts at each
// CR, and at each LF but one whose code before is a CR, that of the block before included.
CONVERTER_AVX2 const char* CountLineBreaks(const char* next, const char* end,
                                           std::size_t& lineBreaks) {
    std::uint32_t crBefore = 0;
    for (; end - next >= 32; next += 32) {
        const __m256i codes = Load32(next);
        const auto crs = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(CR))));
        const auto lfs = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n'))));
        lineBreaks +=
            static_cast<std::size_t>(__builtin_popcount(crs | (lfs & ~((crs << 1) | crBefore))));
        crBefore = crs >> 31;
    }
    return next;
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS
