// The AVX2 kernels of the hexadecimal notation: writing "0x41 " items 32 codes at a time, and
// reading them back, a window of sixteen items at a time where they stand as written, a block of
// 32 codes at a time otherwise.

#include <algorithm>
#include <bit>

#include "avx2/Avx2.h"

#if defined(CONVERTER_AVX2_KERNELS)

namespace converter::internal::avx2 {

namespace {

constexpr std::size_t kItemWidth = 4;  // "0x41"

// A block reads as a whole where each "x" in it directly follows a "0" or a CR, or stands at its
// start after spaces only: the pairs with a "0" go, an "x" after a CR stays as an ordinary code
// (the CR settled what came before it), and so does one at the start, which follows a code the
// reader settled (a CR or a kept code other than "0": none is held when a block starts); since
// every "x" left follows such a code, no new prefix forms inside the block. Spaces and CRs go
// too. The block is settled up to its last CR or kept code other than "0": the "0"s after that
// could still meet an "x" of the next block, and wait for it.
struct Avx2Hex {
    static constexpr std::size_t kChunk = 32;

    CONVERTER_AVX2 static std::size_t Look(__m256i codes, std::uint32_t& keep) {
        const std::uint32_t x = Where(codes, 'x'), zero = Where(codes, '0'), cr = Where(codes, CR);
        const std::uint32_t spaces = Where(codes, ' ');
        const std::uint32_t leadingSpaces = spaces & ~(spaces + 1);
        if ((x & ~((zero | cr | leadingSpaces) << 1 | 1)) != 0) return 0;
        const std::uint32_t prefixes = x & (zero << 1);
        const std::uint32_t kept = ~(spaces | cr | prefixes | (prefixes >> 1));
        const std::uint32_t settling = (kept & ~zero) | cr;
        if (settling == 0) return 0;
        const auto settled = static_cast<std::size_t>(32 - __builtin_clz(settling));
        keep = settled == 32 ? kept : kept & ((1u << settled) - 1);
        return settled;
    }

    // All ones where a byte, taken unsigned, is at most `most`.
    CONVERTER_AVX2 static __m256i AtMost(__m256i values, char most) {
        return _mm256_cmpeq_epi8(_mm256_min_epu8(values, _mm256_set1_epi8(most)), values);
    }

    // Sixteen pairs at `kept` into sixteen codes.
    CONVERTER_AVX2 static char* Pack(const char* kept, char* out) {
        const __m256i pairs = Load32(kept);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PairsToCodes(pairs));  // exactly 16
        return out + 16;
    }

    // Sixteen pairs of codes into sixteen codes, as HexToByte reads each pair.
    CONVERTER_AVX2 static __m128i PairsToCodes(__m256i codes) {
        const __m256i digit = _mm256_sub_epi8(codes, _mm256_set1_epi8('0'));
        const __m256i letter =
            _mm256_sub_epi8(_mm256_or_si256(codes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
        return ValuesToCodes(_mm256_or_si256(
            _mm256_and_si256(digit, AtMost(digit, 9)),
            _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), AtMost(letter, 5))));
    }

    // Sixteen pairs of digit values into sixteen codes: the first of each pair times 16 plus the
    // second.
    CONVERTER_AVX2 static __m128i ValuesToCodes(__m256i values) {
        const __m256i words = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0110));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        return _mm256_castsi256_si128(_mm256_permute4x64_epi64(bytes, 0b1000));
    }
};

// The windows of Avx2HexItems: sixteen items of 80 codes, whose five quarters of 16 codes lie in
// three registers, quarters 0 and 2, 1 and 3, 2 and 4, so that the low lanes together hold the
// digits of items 0 to 7 and the high lanes those of items 8 to 15, as lane-bound shuffles need.
constexpr unsigned kItemSpan = kItemWidth + 1;  // "0x41 "
constexpr unsigned kWindowItems = 16;
constexpr unsigned kWindowSize = kWindowItems * kItemSpan;
constexpr unsigned kNoPlace = kWindowSize;  // the place of a code the window does not hold
constexpr int kWindowQuarters[3][2] = {{0, 2}, {1, 3}, {2, 4}};

// For each byte of each register: its place in the window; the code an item has there, or 0xFF
// at a digit; 0xFF at a digit, else 0; and which of the register's bytes holds the window's digit
// of that byte's number, where the digits of item i lie at 5 i + 2 and 5 i + 3, or 0x80 where
// another register has it.
struct WindowLayout {
    char places[3][32];
    char expected[3][32];
    char digitPlaces[3][32];
    char digits[3][32];
};
constexpr WindowLayout kWindowLayout = [] {
    WindowLayout layout{};
    constexpr char kItem[] = "0x.. ";
    for (int reg = 0; reg < 3; ++reg) {
        for (int byte = 0; byte < 32; ++byte) {
            const int quarter = kWindowQuarters[reg][byte / 16];
            const int place = 16 * quarter + byte % 16;
            layout.places[reg][byte] = static_cast<char>(place);
            const char code = kItem[place % kItemSpan];
            layout.expected[reg][byte] = code == '.' ? static_cast<char>(0xFF) : code;
            layout.digitPlaces[reg][byte] = code == '.' ? static_cast<char>(0xFF) : 0;
            const int digitPlace = static_cast<int>(kItemSpan) * (byte / 2) + 2 + byte % 2;
            layout.digits[reg][byte] = digitPlace / 16 == quarter
                                           ? static_cast<char>(digitPlace % 16)
                                           : static_cast<char>(0x80);
        }
    }
    return layout;
}();

// TextToHex's own layout, items "0x41 " one after the other, a window of sixteen at a time,
// without gathering the kept codes first: in a run of such items every "x" takes the "0" just
// before it, and the two digits of each item are its pair, or, `shifted` by a code that stands
// before the items (one stray code kept, say), the low digit of one item and the high digit of
// the next are: the window's digits then move on by one place, that code's value first, and the
// last digit read waits as the next window's first. The digits must be hexadecimal ones,
// of either case: an "x", a space or a CR there would change what the prefixes and blanks take,
// and the other codes, which read as 0, are left to the general code. The window holds the
// codes from where it starts less its first two CRs, which is all that lines of 76 or so bring:
// a CR anywhere but between a prefix's "0" and "x" holds no place among the kept codes. The first
// CR may split a prefix: that "0x" stays, and reads as a code of its own before the item's.
struct Avx2HexItems {
    CONVERTER_AVX2 static __m256i Quarters(const char* window, int reg) {
        const auto quarter = [&](int half) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(
                window + std::ptrdiff_t{16} * kWindowQuarters[reg][half]));
        };
        return _mm256_inserti128_si256(_mm256_castsi128_si256(quarter(0)), quarter(1), 1);
    }

    // The first place in the window whose bit is set in the three registers' masks, or kNoPlace.
    static unsigned First(const std::uint32_t (&masks)[3]) {
        const std::uint64_t low = (masks[0] & 0xFFFF) | (masks[1] & 0xFFFF) << 16 |
                                  std::uint64_t{masks[0] >> 16} << 32 |
                                  std::uint64_t{masks[1] >> 16} << 48;
        if (low != 0) return static_cast<unsigned>(__builtin_ctzll(low));
        const std::uint32_t high = masks[2] >> 16;
        return high != 0 ? 64 + static_cast<unsigned>(__builtin_ctz(high)) : kNoPlace;
    }

    // The places among the window's codes of the first two CRs in the codes at `next`, each
    // counted as the window stands once the CRs before it are out, or kNoPlace. They are found
    // in memory, where the window's codes and the two that stand in for CRs lie in order.
    CONVERTER_AVX2 static std::array<unsigned, 2> CrPlaces(const char* next) {
        constexpr unsigned kReach = kWindowSize + 2;
        std::uint64_t low = Where(Load32(next), CR) | std::uint64_t{Where(Load32(next + 32), CR)}
                                                          << 32;
        std::uint64_t high = Where(Load32(next + kReach - 32), CR) >> (96 - kReach);  // codes 64 on
        const auto firstCr = [&] {
            return low != 0 ? static_cast<unsigned>(std::countr_zero(low))
                            : 64 + static_cast<unsigned>(std::countr_zero(high));
        };
        const unsigned first = std::min(firstCr(), kNoPlace);
        if (low != 0) {
            low &= low - 1;
        } else {
            high &= high - 1;
        }
        // With the first CR out, the window reaches one code further and counts one place less.
        return {first, std::min(firstCr(), kNoPlace + 1) - 1};
    }

    // Takes the CR at `place` out of `window`, whose codes from `from` on stand where they are
    // in memory, moving the codes after it one place on.
    CONVERTER_AVX2 static void TakeOutCr(unsigned place, const char* from, __m256i (&window)[3]) {
        const __m256i lastBefore = _mm256_set1_epi8(static_cast<char>(place - 1));
#pragma GCC unroll 3
        for (int reg = 0; reg < 3; ++reg) {
            const __m256i after = _mm256_cmpgt_epi8(Load32(kWindowLayout.places[reg]), lastBefore);
            window[reg] = _mm256_blendv_epi8(window[reg], Quarters(from + 1, reg), after);
        }
    }

    // Puts the codes of a split prefix's "0x" before the digits of item `item` among the window's
    // codes `pairs`, written at `out`; gives `out` one code on. As a pair of its own they read as
    // the code 0; `shifted`, the "0" ends the pair that the item's high digit would have ended,
    // and the "x" (worth 0) starts one with that digit.
    template <bool shifted>
    CONVERTER_AVX2 static char* KeepPrefix(__m128i pairs, unsigned item, char* out) {
        const __m128i from =
            _mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                         _mm_set1_epi8(static_cast<char>(item)));
        // Sixteen codes from item `item` on, one place further: past the window's last code by as
        // many as the window settles fewer than its sixteen items, at most fifteen.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + item + 1), _mm_shuffle_epi8(pairs, from));
        if constexpr (shifted) {
            const auto split = static_cast<unsigned char>(out[item + 1]);
            out[item] = static_cast<char>(split & 0xF0);
            out[item + 1] = static_cast<char>(split & 0x0F);
        } else {
            out[item] = 0;
        }
        return out + 1;
    }

    // The digit values one place on, `carry` (a value at byte 0, zeros elsewhere) first: what the
    // pairs are when a code stands before the window's digits.
    CONVERTER_AVX2 static __m256i ShiftedIn(__m256i values, __m256i carry) {
        const __m256i lowLaneUp = _mm256_permute2x128_si256(values, values, 0x08);
        return _mm256_or_si256(_mm256_alignr_epi8(values, lowLaneUp, 15), carry);
    }

    // Digit value `at` of `values` as a carry: at byte 0, zeros elsewhere.
    CONVERTER_AVX2 static __m256i CarryOf(__m256i values, unsigned at) {
        alignas(32) unsigned char bytes[32];
        _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), values);
        return _mm256_set_epi64x(0, 0, 0, bytes[at]);
    }

    // Reads windows of items from `next` for as long as they come, writing their codes at `codes`
    // and moving it on; gives where it stopped. The items are settled up to the last digit other
    // than "0": the "0"s after it could still lose to "x"s of what follows. `Shifted`, `carry`
    // is the value of the code before the items (at byte 0, zeros elsewhere), and then that of
    // the last digit read.
    template <bool shifted>
    CONVERTER_AVX2 static const char* Read(const char* next, const char* end, char*& codes,
                                           __m256i& carry) {
        char* out = codes;  // a copy, which the stores through it cannot alias
        // The window may take in two codes past its end in place of CRs.
        while (end - next >= static_cast<std::ptrdiff_t>(kWindowSize) + 2) {
            __m256i window[3];
#pragma GCC unroll 3
            for (int reg = 0; reg < 3; ++reg)
                window[reg] = Quarters(next, reg);
            // The CRs taken out are counted in branches rather than from their places, so that
            // the step to the next window waits on predicted branches rather than on this
            // window's codes.
            std::size_t crs = 0;
            const auto [cr, secondCr] = CrPlaces(next);
            if (cr != kNoPlace) {
                TakeOutCr(cr, next, window);
                crs = 1;
                if (secondCr != kNoPlace) {
                    TakeOutCr(secondCr, next + 1, window);
                    crs = 2;
                }
            }
            // Where the codes other than digits are not an item's; the digits are checked
            // gathered.
            std::uint32_t irregular[3];
            __m256i digits = _mm256_setzero_si256();
#pragma GCC unroll 3
            for (int reg = 0; reg < 3; ++reg) {
                const __m256i masked =
                    _mm256_or_si256(window[reg], Load32(kWindowLayout.digitPlaces[reg]));
                irregular[reg] = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(
                    _mm256_cmpeq_epi8(masked, Load32(kWindowLayout.expected[reg]))));
                digits = _mm256_or_si256(
                    digits, _mm256_shuffle_epi8(window[reg], Load32(kWindowLayout.digits[reg])));
            }
            // With hexadecimal digits only, a digit's value is its low four bits, plus 9 for a
            // letter.
            const __m256i decimal =
                Avx2Hex::AtMost(_mm256_sub_epi8(digits, _mm256_set1_epi8('0')), 9);
            const __m256i letter =
                Avx2Hex::AtMost(_mm256_sub_epi8(_mm256_or_si256(digits, _mm256_set1_epi8(0x20)),
                                                _mm256_set1_epi8('a')),
                                5);
            const std::uint32_t barred =
                ~static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_or_si256(decimal, letter)));
            const std::uint32_t zeros = Where(digits, '0');
            const __m256i values = _mm256_add_epi8(_mm256_and_si256(digits, _mm256_set1_epi8(15)),
                                                   _mm256_and_si256(letter, _mm256_set1_epi8(9)));
            const __m128i pairs =
                Avx2Hex::ValuesToCodes(shifted ? ShiftedIn(values, carry) : values);
            // The sixteen codes of the whole window, of which only the settled items are kept
            // (`out` moves on by those alone): up to fifteen past the last code kept.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pairs);
            const bool splitsPrefix = cr % kItemSpan == 1;
            const unsigned splitItem = cr / kItemSpan;
            const bool secondSplitsPrefix = secondCr % kItemSpan == 1;
            // The usual window: whole, its last digit not a "0" and its second CR harmless. The
            // step over it on a predicted branch lets the next window's loads start early.
            if ((irregular[0] | irregular[1] | irregular[2] | barred | (zeros >> 31)) == 0 &&
                !secondSplitsPrefix) {
                if (splitsPrefix) out = KeepPrefix<shifted>(pairs, splitItem, out);
                if constexpr (shifted) {
                    const __m256i highLaneDown = _mm256_permute2x128_si256(values, values, 0x81);
                    carry = _mm256_srli_si256(highLaneDown, 15);  // the last digit's value
                }
                out += kWindowItems;
                next += kWindowSize + crs;
                continue;
            }
            const unsigned firstBarred = barred == 0 ? kNoPlace
                                                     : kItemSpan * (__builtin_ctz(barred) / 2) + 2 +
                                                           __builtin_ctz(barred) % 2;
            const unsigned firstIrregular = std::min(First(irregular), firstBarred);
            unsigned items = firstIrregular / kItemSpan;
            if (secondSplitsPrefix) items = std::min(items, secondCr / kItemSpan);
            const std::uint32_t whole = items == kWindowItems ? ~0u : (1u << (2 * items)) - 1;
            const std::uint32_t settling = ~zeros & whole;
            // A CR that the items reach settles all before it too: no "x" after it takes a "0"
            // before it.
            unsigned beforeCr = 0;
            for (const unsigned place : {cr, secondCr}) {
                if (place != kNoPlace && firstIrregular >= place)
                    beforeCr = std::max(beforeCr, std::min(items, place / kItemSpan));
            }
            const unsigned settled = std::max(
                beforeCr,
                settling == 0 ? 0 : static_cast<unsigned>(32 - __builtin_clz(settling)) / 2);
            if (settled == 0) break;
            if (splitsPrefix && settled > splitItem)
                out = KeepPrefix<shifted>(pairs, splitItem, out);
            if constexpr (shifted) carry = CarryOf(values, 2 * settled - 1);
            out += settled;
            const unsigned read = settled * kItemSpan;
            next += read + (read > cr) + (read > secondCr);
            // Fewer than half the window's items: line breaks closer than a window, or codes
            // out of place, which the general kernel reads faster than windows that settle a few
            // items each.
            if (settled < kWindowItems / 2) break;
        }
        codes = out;
        return next;
    }
};

// Each code's item is "0x", its two digits and a space: 32 codes fill five registers. The digits
// of all 32 codes are looked up at once, the high and the low one each in a register of their
// own, and each register of items shuffles its high digits and its low ones into their places,
// with "0", "x" and " " from a table where no digit stands.
struct HexWriter {
    static constexpr std::size_t kSpan = kItemWidth + 1;

    struct Tables {
        std::array<std::array<char, 32>, kSpan> high;   // the shuffle of high digits, else 0x80
        std::array<std::array<char, 32>, kSpan> low;    // the shuffle of low digits, else 0x80
        std::array<std::array<char, 32>, kSpan> items;  // "0x", 0, 0, " "
    };
    static constexpr Tables kTables = [] {
        Tables tables{};
        const auto& layout = kItemLayout<kSpan>;
        for (std::size_t reg = 0; reg < kSpan; ++reg) {
            for (std::size_t byte = 0; byte < 32; ++byte) {
                const int place = layout.place[reg][byte];
                const auto code = static_cast<char>(layout.code[reg][byte]);
                tables.high[reg][byte] = place == 2 ? code : static_cast<char>(0x80);
                tables.low[reg][byte] = place == 3 ? code : static_cast<char>(0x80);
                tables.items[reg][byte] = "0x\0\0 "[place];
            }
        }
        return tables;
    }();

    // The 160 codes of the items of the 32 `codes` at `out`, in five stores of 32 over them.
    template <bool stream>
    CONVERTER_AVX2 static void Write(__m256i codes, char* out) {
        const __m256i digits = _mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(HexDigits.data())));
        const __m256i nibble = _mm256_set1_epi8(15);
        // Shifting words carries the next code's low bits into each code's high nibble, which
        // the mask takes off again.
        const __m256i high =
            _mm256_shuffle_epi8(digits, _mm256_and_si256(_mm256_srli_epi16(codes, 4), nibble));
        const __m256i low = _mm256_shuffle_epi8(digits, _mm256_and_si256(codes, nibble));
#pragma GCC unroll 5
        for (std::size_t reg = 0; reg < kSpan; ++reg) {
            const __m256i highs =
                _mm256_shuffle_epi8(LanesOf<kSpan>(high, reg), Load32(kTables.high[reg]));
            const __m256i lows =
                _mm256_shuffle_epi8(LanesOf<kSpan>(low, reg), Load32(kTables.low[reg]));
            Store32<stream>(out + 32 * reg, _mm256_or_si256(_mm256_or_si256(highs, lows),
                                                            Load32(kTables.items[reg])));
        }
    }
};

}  // namespace

CONVERTER_AVX2 std::size_t WriteHex(const char* codes, std::size_t count, char* out, bool stream) {
    return WriteBlocks<HexWriter>(codes, count, out, stream);
}

// With one code of a pair open, the items are read shifted by it; the cutter keeps the last digit
// read open in its place, as a digit of the same value.
CONVERTER_AVX2 const char* ReadHexItems(const char* next, const char* end, HexCutter& pairs) {
    __m256i carry = _mm256_setzero_si256();
    if (pairs.filled == 0) return Avx2HexItems::Read<false>(next, end, pairs.out, carry);
    const char asLowDigit[2] = {'0', pairs.open[0]};
    carry = _mm256_set_epi64x(0, 0, 0, HexToByte({asLowDigit, 2}));
    next = Avx2HexItems::Read<true>(next, end, pairs.out, carry);
    const auto last = static_cast<unsigned>(_mm_cvtsi128_si32(_mm256_castsi256_si128(carry)));
    pairs.open[0] = HexDigits[last & 15];
    return next;
}

// In such a block an "x" after a "0" takes that very "0", and one after another code is kept
// with no "0" held. Each code other than "0", "x" or a space, and each kept "x", settles the "0"s
// held before it, so the codes up to the last of them are settled: those kept, and the "0"s not
// taken; the "0"s after it, less those taken there, stay held.
CONVERTER_AVX2 const char* CountHex(const char* next, const char* end, HexTally& tally) {
    const char* const from = next;
    std::size_t held = tally.heldZeros, settled = tally.settled;
    char last = tally.last;
    std::uint32_t zeroBefore = tally.previous == '0';
    std::uint32_t otherBefore =
        tally.previous != '0' && tally.previous != 'x' && tally.previous != ' ';
    for (; end - next >= 32; next += 32) {
        const __m256i codes = Load32(next);
        const std::uint32_t x = Where(codes, 'x'), zero = Where(codes, '0');
        const std::uint32_t cr = Where(codes, CR);
        const std::uint32_t other = ~(x | zero | Where(codes, ' '));
        const std::uint32_t taking = x & (zero << 1 | zeroBefore);
        const std::uint32_t keptX = x & (other << 1 | otherBefore);
        if ((x & ~(taking | keptX)) != 0) break;
        zeroBefore = zero >> 31;
        otherBefore = other >> 31;
        const std::uint32_t settling = other | keptX;
        if (settling == 0) {
            held += static_cast<std::size_t>(std::popcount(zero) - std::popcount(taking));
            continue;
        }
        const int lastSettling = 31 - std::countl_zero(settling);
        const std::uint32_t before = (std::uint32_t{1} << lastSettling) - 1;
        const std::uint32_t upTo = before | (std::uint32_t{1} << lastSettling);
        const std::uint32_t kept = ((other & ~cr) | keptX | (zero & ~(taking >> 1))) & upTo;
        settled += held + static_cast<std::size_t>(std::popcount(kept & ~zero)) +
                   static_cast<std::size_t>(std::popcount(zero & before)) -
                   static_cast<std::size_t>(std::popcount(taking & before));
        if (kept != 0) {
            last = next[31 - std::countl_zero(kept)];
        } else if (held > (taking & 1)) {
            last = '0';  // held before the block and not taken in it
        }
        held =
            static_cast<std::size_t>(std::popcount(zero & ~upTo) - std::popcount(taking & ~upTo));
    }
    if (next != from) tally.previous = next[-1];
    tally.heldZeros = held;
    tally.settled = settled;
    tally.last = last;
    return next;
}

CONVERTER_AVX2 const char* ReadHexBlocks(const char* next, const char* end, HexCutter& pairs) {
    return ReadBlocks<Avx2Hex>(next, end, pairs);
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS
