// The AVX2 kernels of the symbol code: writing each code's three symbols 32 codes at a time, and
// reading blocks of symbols, spaces and CRs back.

#include "avx2/Avx2.h"

#if defined(CONVERTER_AVX2_KERNELS)

namespace converter::internal::avx2 {

namespace {

constexpr std::size_t kGroupSize = 3;

// The low four bits of the eight symbols differ, so one table lookup on them tells a symbol's
// digit, and a second one whether a code is a symbol at all.
constexpr std::array<std::array<char, 16>, 2> kByLowBits = [] {
    std::array<std::array<char, 16>, 2> tables{};
    for (int low = 0; low < 16; ++low)
        tables[0][low] = static_cast<char>(low ^ 1);  // a code whose low bits differ: no symbol
    for (int digit = 0; digit < 8; ++digit) {
        const int low = SymbolDigits[digit] & 15;
        if (tables[0][low] != static_cast<char>(low ^ 1)) throw "two symbols share low bits";
        tables[0][low] = SymbolDigits[digit];
        tables[1][low] = static_cast<char>(digit);
    }
    return tables;
}();
constexpr const auto& kSymbolByLowBits = kByLowBits[0];
constexpr const auto& kDigitByLowBits = kByLowBits[1];

// For the three digits of each of 16 groups, which of the 48 bytes a..c (16 each) holds it:
// kGather[digit][source] shuffles that source's bytes into place and zeroes the others.
constexpr std::array<std::array<std::array<char, 16>, 3>, 3> kGather = [] {
    std::array<std::array<std::array<char, 16>, 3>, 3> gather{};
    for (int digit = 0; digit < 3; ++digit) {
        for (int group = 0; group < 16; ++group) {
            const int at = 3 * group + digit;
            for (int source = 0; source < 3; ++source)
                gather[digit][source][group] =
                    at / 16 == source ? static_cast<char>(at % 16) : static_cast<char>(0x80);
        }
    }
    return gather;
}();

// Blocks of symbols, spaces and CRs only: the spaces and CRs go, every symbol is a digit. Any
// other code (a blank that holds a place, a stray letter) is left to the scalar code.
struct Avx2Symbols {
    static constexpr std::size_t kChunk = 48;

    CONVERTER_AVX2 static __m256i Lookup(const std::array<char, 16>& table, __m256i lowBits) {
        const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table.data()));
        return _mm256_shuffle_epi8(_mm256_broadcastsi128_si256(half), lowBits);
    }

    CONVERTER_AVX2 static std::size_t Look(__m256i codes, std::uint32_t& keep) {
        const __m256i lowBits = _mm256_and_si256(codes, _mm256_set1_epi8(15));
        const __m256i symbols = _mm256_cmpeq_epi8(codes, Lookup(kSymbolByLowBits, lowBits));
        keep = static_cast<std::uint32_t>(_mm256_movemask_epi8(symbols));
        const std::uint32_t gone = Where(codes, ' ') | Where(codes, CR);
        return (keep | gone) == ~0u ? 32 : 0;
    }

    CONVERTER_AVX2 static __m128i Gather(const std::array<std::array<char, 16>, 3>& from,
                                         const __m128i (&digits)[3]) {
        __m128i gathered = _mm_setzero_si128();
#pragma GCC unroll 3
        for (int source = 0; source < 3; ++source) {
            const __m128i shuffle =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from[source].data()));
            gathered = _mm_or_si128(gathered, _mm_shuffle_epi8(digits[source], shuffle));
        }
        return gathered;
    }

    // Sixteen groups of three symbols at `kept` into sixteen codes: the digits d0 d1 d2 of each
    // as d0 * 64 + d1 * 8 + d2, modulo 256. Shifting words moves a digit's high bits into the
    // next byte, so those are masked away.
    CONVERTER_AVX2 static char* Pack(const char* kept, char* out) {
        const __m128i table =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(kDigitByLowBits.data()));
        __m128i digits[3];
#pragma GCC unroll 3
        for (int source = 0; source < 3; ++source) {
            const __m128i codes = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(kept + std::ptrdiff_t{16} * source));
            digits[source] = _mm_shuffle_epi8(table, _mm_and_si128(codes, _mm_set1_epi8(15)));
        }
        const __m128i high = _mm_and_si128(_mm_slli_epi16(Gather(kGather[0], digits), 6),
                                           _mm_set1_epi8(static_cast<char>(0xC0)));
        const __m128i middle = _mm_slli_epi16(Gather(kGather[1], digits), 3);
        const __m128i codes = _mm_or_si128(_mm_or_si128(high, middle), Gather(kGather[2], digits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);  // exactly the sixteen codes
        return out + 16;
    }
};

// Each code's item is the symbols of its three octal digits, most significant first: 32 codes
// fill three registers. The symbols of all 32 codes are looked up at once, each digit's in a
// register of its own, and each register of items shuffles them into their places.
struct SymbolWriter {
    static constexpr std::size_t kSpan = kGroupSize;

    // kShuffles[digit][reg]: the shuffle of that digit's symbols into the register, else 0x80.
    static constexpr auto kShuffles = [] {
        std::array<std::array<std::array<char, 32>, kSpan>, kGroupSize> shuffles{};
        const auto& layout = kItemLayout<kSpan>;
        for (std::size_t digit = 0; digit < kGroupSize; ++digit) {
            for (std::size_t reg = 0; reg < kSpan; ++reg) {
                for (std::size_t byte = 0; byte < 32; ++byte) {
                    shuffles[digit][reg][byte] = layout.place[reg][byte] == static_cast<int>(digit)
                                                     ? static_cast<char>(layout.code[reg][byte])
                                                     : static_cast<char>(0x80);
                }
            }
        }
        return shuffles;
    }();

    // The 96 codes of the items of the 32 `codes` at `out`, in three stores of 32 over them.
    template <bool stream>
    CONVERTER_AVX2 static void Write(__m256i codes, char* out) {
        const __m256i symbols = _mm256_broadcastsi128_si256(_mm_setr_epi8(
            SymbolDigits[0], SymbolDigits[1], SymbolDigits[2], SymbolDigits[3], SymbolDigits[4],
            SymbolDigits[5], SymbolDigits[6], SymbolDigits[7], 0, 0, 0, 0, 0, 0, 0, 0));
        // The digits: bits 6 and 7, 3 to 5 and 0 to 2 of each code. Shifting words carries the
        // next code's low bits into each code's high ones, which the masks take off again.
        const __m256i digits[kGroupSize] = {
            _mm256_and_si256(_mm256_srli_epi16(codes, 6), _mm256_set1_epi8(3)),
            _mm256_and_si256(_mm256_srli_epi16(codes, 3), _mm256_set1_epi8(7)),
            _mm256_and_si256(codes, _mm256_set1_epi8(7)),
        };
#pragma GCC unroll 3
        for (std::size_t reg = 0; reg < kSpan; ++reg) {
            __m256i items = _mm256_setzero_si256();
#pragma GCC unroll 3
            for (std::size_t digit = 0; digit < kGroupSize; ++digit) {
                const __m256i lanes =
                    LanesOf<kSpan>(_mm256_shuffle_epi8(symbols, digits[digit]), reg);
                items = _mm256_or_si256(items,
                                        _mm256_shuffle_epi8(lanes, Load32(kShuffles[digit][reg])));
            }
            Store32<stream>(out + 32 * reg, items);
        }
    }
};

}  // namespace

CONVERTER_AVX2 std::size_t WriteSymbols(const char* codes, std::size_t count, char* out,
                                        bool stream) {
    return WriteBlocks<SymbolWriter>(codes, count, out, stream);
}

CONVERTER_AVX2 const char* ReadSymbolBlocks(const char* next, const char* end,
                                            SymbolCutter& groups) {
    return ReadBlocks<Avx2Symbols>(next, end, groups);
}

}  // namespace converter::internal::avx2

#endif  // CONVERTER_AVX2_KERNELS
