// The AVX2 kernels of the binary notation: writing "01000001 " items 32 codes at a time, and
// reading them back, a window of items at a time where they stand as written, a block of 32 codes
// at a time otherwise.

#include <algorithm>

#include "avx2/Avx2.h"

#if defined(CONVERTER_AVX2_KERNELS)

namespace converter::internal::avx2 {

namespace {

constexpr std::size_t kGroupSize = 8;

// Each group of eight bytes in reverse order, so that a group's first code lands on the highest
// bit of its byte of a movemask.
CONVERTER_AVX2 __m256i ReverseEachGroup(__m256i codes) {
    return _mm256_shuffle_epi8(
        codes, _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3,
                                2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8));
}

// Every code but a space or CR is kept, and every code is settled as soon as it is seen.
struct Avx2Binary {
    static constexpr std::size_t kChunk = 32;

    CONVERTER_AVX2 static std::size_t Look(__m256i codes, std::uint32_t& keep) {
        keep = ~(Where(codes, ' ') | Where(codes, CR));
        return 32;
    }

    // Four groups at `kept` into four codes: the "1"s as bits, each group reversed first.
    CONVERTER_AVX2 static char* Pack(const char* kept, char* out) {
        const __m256i ones = _mm256_cmpeq_epi8(Load32(kept), _mm256_set1_epi8('1'));
        const int bits = _mm256_movemask_epi8(ReverseEachGroup(ones));
        std::memcpy(out, &bits, 4);  // exactly the four codes
        return out + 4;
    }
};

// The windows of Avx2BinaryItems: eight items of 72 codes, in four registers whose lanes each
// hold 16 codes from the start of one item, registers 0 and 1 for items 0 to 3, 2 and 3 for items
// 4 to 7, so that unpacking each pair's halves puts four items' digits side by side.
constexpr std::size_t kItemSpan = kGroupSize + 1;  // "01000001 "
constexpr std::size_t kWindowItems = 8;
constexpr std::size_t kWindowSize = kWindowItems * kItemSpan;
constexpr unsigned kNoPlace = kWindowSize;  // the place of a code the window does not hold

// The item at the start of each lane of each register, and each byte's place in the window.
constexpr int kLaneItems[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
constexpr auto kWindowPlaces = [] {
    std::array<std::array<char, 32>, 4> places{};
    for (int reg = 0; reg < 4; ++reg) {
        for (int byte = 0; byte < 32; ++byte)
            places[reg][byte] = static_cast<char>(9 * kLaneItems[reg][byte / 16] + byte % 16);
    }
    return places;
}();

// TextToBinary's own layout, items "01000001 " one after the other, a window of eight at a time,
// without gathering the kept codes first: where each item is eight codes other than a space or
// CR, then a space, each item is a group. The window holds the codes from where it starts less its
// first CR, which goes like the spaces, so that lines of 76 or so read the same way.
struct Avx2BinaryItems {
    CONVERTER_AVX2 static __m256i Lanes(const char* window, int reg) {
        const auto lane = [&](int half) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                window + std::ptrdiff_t{kItemSpan} * kLaneItems[reg][half]));
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(lane(0)), lane(1), 1);
    }

    // The place of the first CR among the window's 72 codes at `next`, or kNoPlace.
    CONVERTER_AVX2 static unsigned FirstCr(const char* next) {
        const std::uint64_t low =
            Where(Load32(next), CR) | std::uint64_t{Where(Load32(next + 32), CR)} << 32;
        if (low != 0) return static_cast<unsigned>(__builtin_ctzll(low));
        const std::uint32_t high = Where(Load32(next + kWindowSize - 32), CR) >> (96 - kWindowSize);
        return high != 0 ? 64 + static_cast<unsigned>(__builtin_ctz(high)) : kNoPlace;
    }

    // Reads windows of items from `next` for as long as they come, writing their codes at `codes`
    // and moving it on; gives where it stopped. With `open` codes of a group open before the
    // items, 0 to 7, whose bits `openBits` holds (the first the highest), each group takes the
    // open bits and the first digits of the next item: the window's bits, as one run, go `open`
    // places on, and the last `open` of them stay open.
    CONVERTER_AVX2 static const char* Read(const char* next, const char* end, char*& codes,
                                           unsigned open, std::uint64_t& openBits) {
        char* out = codes;  // a copy, which the stores through it cannot alias
        std::uint64_t bits = openBits;
        // The last lane reaches 16 codes past the start of the last item, and one more in place
        // of a CR.
        constexpr std::ptrdiff_t kReach = 9 * 7 + 16 + 1;
        while (end - next >= kReach) {
            __m256i lanes[4];
#pragma GCC unroll 4
            for (int reg = 0; reg < 4; ++reg)
                lanes[reg] = Lanes(next, reg);
            const unsigned cr = FirstCr(next);
            // Counted in the branch rather than from `cr`, so that the step to the next window
            // waits on a predicted branch rather than on this window's codes.
            std::size_t crs = 0;
            if (cr != kNoPlace) {
                const __m256i lastBefore = _mm256_set1_epi8(static_cast<char>(cr - 1));
#pragma GCC unroll 4
                for (int reg = 0; reg < 4; ++reg) {
                    lanes[reg] = _mm256_blendv_epi8(
                        lanes[reg], Lanes(next + 1, reg),
                        _mm256_cmpgt_epi8(Load32(kWindowPlaces[reg].data()), lastBefore));
                }
                crs = 1;
            }
            // Per half window, a byte per item: its code, and any fault found in it.
            std::uint64_t groups = 0, faults = 0;
#pragma GCC unroll 2
            for (std::size_t half = 0; half < 2; ++half) {
                const __m256i first = lanes[2 * half];
                const __m256i second = lanes[2 * half + 1];
                // Each item's digits, reversed so that its first lands on the highest bit.
                const __m256i digits = ReverseEachGroup(_mm256_unpacklo_epi64(first, second));
                const __m256i separators = _mm256_unpackhi_epi64(first, second);
                const std::uint32_t ones = Where(digits, '1');
                const std::uint32_t spaced = Where(separators, ' ') & 0x01010101;
                const std::uint32_t blank = Where(digits, ' ') | Where(digits, CR);
                groups |= std::uint64_t{ones} << (32 * half);
                faults |= std::uint64_t{blank | (spaced ^ 0x01010101)} << (32 * half);
            }
            // The window's bits as one run, the first item's first digit the highest, after the
            // open ones.
            const std::uint64_t run = __builtin_bswap64(groups);
            const std::uint64_t shifted = open == 0 ? run : bits << (64 - open) | run >> open;
            const std::uint64_t closed = __builtin_bswap64(shifted);
            // Eight codes, the whole window's, of which only the items before a fault are kept
            // (`out` moves on by those alone): up to seven past the last code kept.
            std::memcpy(out, &closed, sizeof closed);
            const std::uint64_t openMask = (std::uint64_t{1} << open) - 1;
            if (faults == 0) {
                bits = run & openMask;
                out += kWindowItems;
                next += kWindowSize + crs;
                continue;
            }
            const auto items = static_cast<unsigned>(__builtin_ctzll(faults)) / 8;
            if (items == 0) break;
            bits = run >> (64 - 8 * items) & openMask;
            out += items;
            const unsigned read = items * kItemSpan;
            next += read + (read > cr);
            // Fewer than half the window's items: line breaks closer than a window, or codes
            // out of place, which the general kernel reads faster than windows of a few items.
            if (items < kWindowItems / 2) break;
        }
        codes = out;
        openBits = bits;
        return next;
    }
};

// Each code's item is its eight digits and a space: 32 codes fill nine registers. Each byte of a
// register takes the code its item is for, keeps the bit of its place (128 for the first digit,
// 1 for the last) and becomes "1" where that bit is set, "0" where it is clear; the space after
// the digits takes no code and stays a space.
struct BinaryWriter {
    static constexpr std::size_t kSpan = kGroupSize + 1;

    struct Tables {
        std::array<std::array<char, 32>, kSpan> codes;  // the shuffle, 0x80 at a space
        std::array<std::array<char, 32>, kSpan> bits;   // each digit's bit, 1 at a space
        std::array<std::array<char, 32>, kSpan> items;  // "0" at a digit, " " at a space
    };
    static constexpr Tables kTables = [] {
        Tables tables{};
        const auto& layout = kItemLayout<kSpan>;
        for (std::size_t reg = 0; reg < kSpan; ++reg) {
            for (std::size_t byte = 0; byte < 32; ++byte) {
                const int place = layout.place[reg][byte];
                const bool digit = place < static_cast<int>(kGroupSize);
                tables.codes[reg][byte] =
                    digit ? static_cast<char>(layout.code[reg][byte]) : static_cast<char>(0x80);
                tables.bits[reg][byte] = static_cast<char>(digit ? 0x80 >> place : 1);
                tables.items[reg][byte] = digit ? '0' : ' ';
            }
        }
        return tables;
    }();

    // The 288 codes of the items of the 32 `codes` at `out`, in nine stores of 32 over them.
    template <bool stream>
    CONVERTER_AVX2 static void Write(__m256i codes, char* out) {
#pragma GCC unroll 9
        for (std::size_t reg = 0; reg < kSpan; ++reg) {
            const __m256i spread =
                _mm256_shuffle_epi8(LanesOf<kSpan>(codes, reg), Load32(kTables.codes[reg]));
            const __m256i bits = Load32(kTables.bits[reg]);
            // All ones (minus one) where the bit is set, so that subtracting it turns "0" into "1".
            const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
            Store32<stream>(out + 32 * reg, _mm256_sub_epi8(Load32(kTables.items[reg]), set));
        }
    }
};

}  // namespace

CONVERTER_AVX2 std::size_t WriteBinary(const char* codes, std::size_t count, char* out,
                                       bool stream) {
    return WriteBlocks<BinaryWriter>(codes, count, out, stream);
}

// The open group's codes go in as bits and come out as "1"s and "0"s, which read the same.
CONVERTER_AVX2 const char* ReadBinaryItems(const char* next, const char* end,
                                           BinaryCutter& groups) {
    const auto open = static_cast<unsigned>(groups.filled);
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < open; ++i)
        bits = bits << 1 | (groups.open[i] == '1');
    next = Avx2BinaryItems::Read(next, end, groups.out, open, bits);
    for (unsigned i = open; i-- > 0; bits >>= 1)
        groups.open[i] = (bits & 1) != 0 ? '1' : '0';
    return next;
}

// Each byte of `dropped` counts, for its place in a block, the blocks whose code there is a space
// or a CR, for up to 255 blocks before the bytes are summed.
CONVERTER_AVX2 const char* CountKept(const char* next, const char* end, std::size_t& kept) {
    std::size_t blocks = 0, droppedCodes = 0;
    while (end - next >= 32) {
        const std::size_t run =
            std::min<std::size_t>(static_cast<std::size_t>(end - next) / 32, 255);
        __m256i dropped = _mm256_setzero_si256();
        for (std::size_t block = 0; block < run; ++block, next += 32) {
            const __m256i codes = Load32(next);
            const __m256i spaceOrCr =
                _mm256_or_si256(_mm256_cmpeq_epi8(codes, _mm256_set1_epi8(' ')),
                                _mm256_cmpeq_epi8(codes, _mm256_set1_epi8(CR)));
            dropped = _mm256_sub_epi8(dropped, spaceOrCr);
        }
        const __m256i sums = _mm256_sad_epu8(dropped, _mm256_setzero_si256());
        droppedCodes +=
            static_cast<std::size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                                     _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
        blocks += run;
    }
    kept += 32 * blocks - droppedCodes;
    return next;
}

CONVERTER_AVX2 const char* ReadBinaryBlocks(const char* next, const char* end,
                                            BinaryCutter& groups) {
    return ReadBlocks<Avx2Binary>(next, end, groups);
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS
