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

// Many short lines are counted 32 codes a step rather than a line a step. An LF pairs with a CR
// just before it, that of the block before included.
CONVERTER_AVX2 const char* CountLineBreaks(const char* text, const char* end,
                                           LineBreakTally& tally) {
    std::uint32_t crBefore = 0;
    const char* next = text;
    for (; end - next >= 32; next += 32) {
        const __m256i codes = Load32(next);
        const std::uint32_t crs = Where(codes, CR);
        const std::uint32_t lfs = Where(codes, '\n');
        tally.crs += static_cast<std::size_t>(__builtin_popcount(crs));
        tally.lfs += static_cast<std::size_t>(__builtin_popcount(lfs));
        tally.crLfPairs +=
            static_cast<std::size_t>(__builtin_popcount(lfs & ((crs << 1) | crBefore)));
        crBefore = crs >> 31;
    }
    return next;
}

namespace {

// A bit per code of the block: set where a line ends, at each LF and at each CR that no LF
// follows; `lfAfter` says whether the code after the block is an LF.
CONVERTER_AVX2 inline std::uint32_t LineEnds(__m256i codes, bool lfAfter) {
    const auto crs = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(CR))));
    const auto lfs = static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n'))));
    return lfs | (crs & ~((lfs >> 1) | (lfAfter ? 1u << 31 : 0)));
}

// Whether the code after the block of `width` codes at `next` is an LF.
inline bool LfAfter(const char* next, const char* end, std::ptrdiff_t width) {
    return end - next > width && next[width] == '\n';
}

// Puts the start after each line end that `ends` marks, the block starting at `startOfBlock`.
// The starts of 64 codes fall in two blocks of 256 at most: the first start in each is put whole,
// which marks it where its block is new, and those after it in the same block as places alone.
CONVERTER_AVX2 inline void PutEnds(std::uint64_t ends, std::size_t startOfBlock,
                                   PackedStarts& out) {
    while (ends != 0) {
        const std::size_t start =
            startOfBlock + static_cast<std::size_t>(__builtin_ctzll(ends)) + 1;
        out.Put(start);
        ends &= ends - 1;
        // The ends below this offset start lines in the same block.
        const std::size_t inBlock = (start | 255) - startOfBlock;
        const std::uint64_t same =
            inBlock >= 64 ? ends : ends & ((std::uint64_t{1} << inBlock) - 1);
        for (std::uint64_t rest = same; rest != 0; rest &= rest - 1) {
            *out.places++ = static_cast<std::uint8_t>(
                startOfBlock + static_cast<std::size_t>(__builtin_ctzll(rest)) + 1);
        }
        out.line += static_cast<std::size_t>(__builtin_popcountll(same));
        ends &= ~same;
    }
}

}  // namespace

// Most steps of 64 codes hold no line break at all, and one test passes them by; measured on
// arbitrary bytes, that beat writing a few starts a step whether or not they are there. The
// cursor is worked on in a copy of its own, which the compiler keeps in registers.
CONVERTER_AVX2 const char* WriteLineStarts(const char* next, const char* end,
                                           std::size_t startOfNext, PackedStarts& starts) {
    PackedStarts out = starts;
    const __m256i cr = _mm256_set1_epi8(CR);
    const __m256i lf = _mm256_set1_epi8('\n');
    for (; end - next >= 64; next += 64, startOfNext += 64) {
        const __m256i low = Load32(next);
        const __m256i high = Load32(next + 32);
        const __m256i breaks = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(low, lf)),
            _mm256_or_si256(_mm256_cmpeq_epi8(high, cr), _mm256_cmpeq_epi8(high, lf)));
        if (_mm256_testz_si256(breaks, breaks)) continue;
        const std::uint64_t lowEnds = LineEnds(low, LfAfter(next, end, 32));
        const std::uint64_t highEnds = LineEnds(high, LfAfter(next, end, 64));
        PutEnds(lowEnds | (highEnds << 32), startOfNext, out);
    }
    if (end - next >= 32) {
        PutEnds(LineEnds(Load32(next), LfAfter(next, end, 32)), startOfNext, out);
        next += 32;
    }
    starts = out;
    return next;
}

// In place, a block with no LF, as most are, is only read until a CR LF pair has been folded;
// after that, and into another buffer, it is stored as it stands. A block whose LFs all stand
// alone has them blended into CRs; one with a CR LF pair has that LF dropped by Keep32. Every
// store lies within the 32 codes from `out`, which is never past `next`: in place, it only
// writes over codes already read.
CONVERTER_AVX2 const char* FoldLineBreaks(const char* next, const char* end, char*& out,
                                          bool& afterCr) {
    char* to = out;
    std::uint32_t crBefore = afterCr ? 1 : 0;
    for (; end - next >= 32; next += 32) {
        const __m256i codes = Load32(next);
        const std::uint32_t crs = Where(codes, CR);
        const std::uint32_t lfs = Where(codes, '\n');
        const std::uint32_t pairedLfs = lfs & ((crs << 1) | crBefore);
        crBefore = crs >> 31;
        if (lfs == 0) {
            if (to != next) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), codes);
            to += 32;
            continue;
        }
        const __m256i folded = _mm256_blendv_epi8(codes, _mm256_set1_epi8(CR),
                                                  _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('\n')));
        if (pairedLfs == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), folded);
            to += 32;
        } else {
            to = Keep32(folded, ~pairedLfs, to);
        }
    }
    out = to;
    afterCr = crBefore != 0;
    return next;
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS
