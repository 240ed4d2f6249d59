// What the AVX2 kernels share: loading and comparing blocks of 32 codes, dropping the codes a
// reader removes from a block, the loop that feeds the kept codes to a family's packer, and the
// shuffles that spread a writer's codes over their items. Built on x86 only; every function here
// carries its own target, so that the program runs on any x86-64 and calls them only where the
// processor has AVX2 (see Kernels.cpp).

#ifndef CONVERTER_AVX2_H
#define CONVERTER_AVX2_H

#include "avx2/Avx2Kernels.h"

#if defined(CONVERTER_AVX2_KERNELS)

#include <immintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "Internal.h"

#define CONVERTER_AVX2 __attribute__((target("avx2,popcnt")))

namespace converter::internal::avx2 {

// For each mask of eight bits, the shuffle that moves the bytes whose bit is set to the front,
// in order. A table rather than BMI2's pext, which is slow on some processors that have AVX2.
inline constexpr std::array<std::uint64_t, 256> kFrontShuffles = [] {
    std::array<std::uint64_t, 256> shuffles{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned to = 0;
        for (unsigned from = 0; from < 8; ++from) {
            if (mask & (1u << from)) shuffles[mask] |= std::uint64_t{from} << (8 * to++);
        }
    }
    return shuffles;
}();

// Writes the codes of the 16 in `codes` whose bit in `keep` is set at `out`, in order; may write
// up to 16 bytes. Gives the end of what it kept.
CONVERTER_AVX2 inline char* Keep16(__m128i codes, unsigned keep, char* out) {
    const unsigned low = keep & 0xFF, high = (keep >> 8) & 0xFF;
    // The high half's indexes point eight bytes further in.
    const std::uint64_t highShuffle = kFrontShuffles[high] + 0x0808080808080808;
    const __m128i shuffle = _mm_set_epi64x(static_cast<long long>(highShuffle),
                                           static_cast<long long>(kFrontShuffles[low]));
    const __m128i kept = _mm_shuffle_epi8(codes, shuffle);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), kept);
    out += __builtin_popcount(low);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(kept, kept));
    return out + __builtin_popcount(high);
}

CONVERTER_AVX2 inline char* Keep32(__m256i codes, std::uint32_t keep, char* out) {
    out = Keep16(_mm256_castsi256_si128(codes), keep & 0xFFFF, out);
    return Keep16(_mm256_extracti128_si256(codes, 1), keep >> 16, out);
}

// The 32 codes at `codes`, wherever they lie.
CONVERTER_AVX2 inline __m256i Load32(const char* codes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(codes));
}

// A bit per code of the block: bit i is set where code i equals `code`.
CONVERTER_AVX2 inline std::uint32_t Where(__m256i codes, char code) {
    return static_cast<std::uint32_t>(
        _mm256_movemask_epi8(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(code))));
}

template <typename Family>
CONVERTER_AVX2 char* PackChunks(const char* kept, std::size_t chunks, char* out) {
    for (std::size_t i = 0; i < chunks; ++i)
        out = Family::Pack(kept + i * Family::kChunk, out);
    return out;
}

// Reads [next, end) a block of 32 codes at a time for as long as `Family::Look` takes the block
// at `next`, and gives where it stopped. `Look` tells which codes of the block the reader keeps
// and how many codes of it are settled, so that what comes after cannot change how they read;
// the kept codes gather in a buffer, and `Family::Pack` reads them `Family::kChunk` at a time into
// codes at the cutter's `out`. The cutter's open group is taken in first and handed back last.
template <typename Family, typename Cutter>
CONVERTER_AVX2 const char* ReadBlocks(const char* next, const char* end, Cutter& cutter) {
    constexpr std::size_t kChunk = Family::kChunk;
    constexpr std::size_t kFull = kChunk * (512 / kChunk);
    // Room for a full buffer, one more block of 32 kept whole, and the 16 that Keep16 may write
    // past its last kept code.
    alignas(32) char kept[kFull + 32 + 16];
    std::memcpy(kept, cutter.open, cutter.filled);
    char* keptEnd = kept + cutter.filled;
    char* out = cutter.out;
    while (end - next >= 32) {
        const __m256i codes = Load32(next);
        std::uint32_t keep;
        const std::size_t settled = Family::Look(codes, keep);
        if (settled == 0) break;
        // A block kept whole, as most are, needs no shuffles, nor does one that drops a single
        // code, such as the CR between two lines: the codes after it come from one further on.
        const std::uint32_t dropped = ~keep;
        if (dropped == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(keptEnd), codes);
            keptEnd += 32;
        } else if ((dropped & (dropped - 1)) == 0 && end - next > 32) {
            const __m256i after = _mm256_cmpgt_epi8(
                _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31),
                _mm256_set1_epi8(static_cast<char>(__builtin_ctz(dropped) - 1)));
            const __m256i further = Load32(next + 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(keptEnd),
                                _mm256_blendv_epi8(codes, further, after));
            keptEnd += 31;  // the store wrote 32: one past the codes kept
        } else {
            keptEnd = Keep32(codes, keep, keptEnd);
        }
        next += settled;
        const auto count = static_cast<std::size_t>(keptEnd - kept);
        if (count >= kFull) {
            out = PackChunks<Family>(kept, count / kChunk, out);
            std::memmove(kept, kept + count / kChunk * kChunk, count % kChunk);
            keptEnd = kept + count % kChunk;
        }
    }
    const auto chunks = static_cast<std::size_t>(keptEnd - kept) / kChunk;
    out = PackChunks<Family>(kept, chunks, out);
    // What is left is less than a chunk: whole groups the scalar way, the rest stays open.
    const char* group = kept + chunks * kChunk;
    for (; keptEnd - group >= static_cast<std::ptrdiff_t>(Cutter::kSize); group += Cutter::kSize)
        *out++ = static_cast<char>(Cutter::Read(std::string_view(group, Cutter::kSize)));
    cutter.filled = static_cast<std::size_t>(keptEnd - group);
    std::memcpy(cutter.open, group, cutter.filled);
    cutter.out = out;
    return next;
}

// ---- Writers ----

// Where each code of the items of 32 codes, items `span` codes long, comes from: code `at` of the
// items is place at % span of the item of code at / span. The items fill `span` registers of 32,
// and a register's lanes shuffle from 16 codes each, lane-bound as vpshufb is: codes 0 to 15 for
// the first `span` lanes, codes 16 to 31 for the others, since code 16's item starts a lane.
// `code[reg][byte]` is the code, counted in its lane's 16, and `place[reg][byte]` its place.
template <std::size_t span>
struct ItemLayout {
    std::array<std::array<int, 32>, span> code{};
    std::array<std::array<int, 32>, span> place{};
};
template <std::size_t span>
constexpr ItemLayout<span> kItemLayout = [] {
    ItemLayout<span> layout;
    for (std::size_t reg = 0; reg < span; ++reg) {
        for (std::size_t byte = 0; byte < 32; ++byte) {
            const std::size_t at = 32 * reg + byte;
            layout.code[reg][byte] = static_cast<int>(at / span % 16);
            layout.place[reg][byte] = static_cast<int>(at % span);
        }
    }
    return layout;
}();

// The 32 codes of `codes` (a lane of 16 each) as register `reg` of the items shuffles from them:
// the first 16 in both lanes, the first and the last 16 where they are, or the last 16 in both.
template <std::size_t span>
CONVERTER_AVX2 inline __m256i LanesOf(__m256i codes, std::size_t reg) {
    if (2 * reg + 1 < span) return _mm256_permute2x128_si256(codes, codes, 0x00);
    if (2 * reg >= span) return _mm256_permute2x128_si256(codes, codes, 0x11);
    return codes;
}

// A register of 32 bytes from a table of them.
CONVERTER_AVX2 inline __m256i Load32(const std::array<char, 32>& bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes.data()));
}

// Stores 32 bytes at `out`: through the cache, or, where `stream` is set, past it, which needs
// `out` on a boundary of 32.
template <bool stream>
CONVERTER_AVX2 inline void Store32(char* out, __m256i bytes) {
    if constexpr (stream) {
        _mm256_stream_si256(reinterpret_cast<__m256i*>(out), bytes);
    } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    }
}

// Writes the items of `count` codes at `codes` at `out` as `Family::Write` writes those of 32 at a
// time, each block's `span` registers exactly over its items; gives how many codes it took.
//
// Where `stream` is set, for a result far larger than the caches, the blocks go past the cache,
// as memset writes a large text: the processor then need not first read the lines it is about to
// overwrite. Those stores need a boundary of 32, so the first block is written where `out`
// stands and the next from the first code of it whose item begins on such a boundary (an item's
// span is odd, so one of any 32 does); the items between are written twice, alike.
template <typename Family>
CONVERTER_AVX2 std::size_t WriteBlocks(const char* codes, std::size_t count, char* out,
                                       bool stream) {
    constexpr std::size_t kSpan = Family::kSpan;
    if (!stream || count < 64) {
        const std::size_t blocks = count / 32;
        for (std::size_t block = 0; block < blocks; ++block)
            Family::template Write<false>(Load32(codes + 32 * block), out + 32 * kSpan * block);
        return 32 * blocks;
    }
    Family::template Write<false>(Load32(codes), out);
    std::size_t first = 0;
    while (reinterpret_cast<std::uintptr_t>(out + first * kSpan) % 32 != 0)
        ++first;
    const std::size_t blocks = (count - first) / 32;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t code = first + 32 * block;
        Family::template Write<true>(Load32(codes + code), out + kSpan * code);
    }
    _mm_sfence();  // the streamed stores are seen before anything the thread does after
    return first + 32 * blocks;
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS

#endif  // CONVERTER_AVX2_H
