// The hexadecimal notation: "0x41 0x42".

#include <algorithm>
#include <array>
#include <cassert>

#include "Avx2.h"
#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kItemWidth = 4;  // "0x41"

// The value of each code as a hexadecimal digit of either case, 0 for any other code.
constexpr std::array<unsigned char, 256> kDigitValues = [] {
    std::array<unsigned char, 256> values{};
    for (unsigned char k = 0; k < 16; ++k) {
        const char digit = HexDigits[k];
        values[static_cast<unsigned char>(digit)] = k;
        if (digit >= 'A') values[static_cast<unsigned char>(digit - 'A' + 'a')] = k;
    }
    return values;
}();

constexpr internal::ItemTable<kItemWidth> kItems = [] {
    internal::ItemTable<kItemWidth> items{};
    for (int code = 0; code < 256; ++code) {
        items[code] = {'0', 'x', HexDigits[code >> 4], HexDigits[code & 15]};
    }
    return items;
}();

using Cutter = internal::GroupCutter<2, HexToByte>;

bool StopsAWholePair(char code) { return code == ' ' || code == CR || code == '0' || code == 'x'; }

#if defined(CONVERTER_AVX2_KERNELS)

// A block reads as a whole where each "x" in it directly follows a "0" or a CR: the pairs with a
// "0" go, an "x" after a CR stays as an ordinary code (the CR settled what came before it), and
// since every "x" left follows a CR, no new prefix forms inside the block. Spaces and CRs go too.
// The block is settled up to its last CR or kept code other than "0": the "0"s after that could
// still meet an "x" of the next block, and wait for it.
struct Avx2Hex {
    static constexpr std::size_t kChunk = 32;

    CONVERTER_AVX2 static std::size_t Look(__m256i codes, std::uint32_t& keep) {
        using internal::avx2::Where;
        const std::uint32_t x = Where(codes, 'x'), zero = Where(codes, '0'), cr = Where(codes, CR);
        if ((x & ~((zero | cr) << 1)) != 0) return 0;
        const std::uint32_t prefixes = x & (zero << 1);
        const std::uint32_t kept = ~(Where(codes, ' ') | cr | prefixes | (prefixes >> 1));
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

    // Sixteen pairs at `kept` into sixteen codes, as HexToByte reads each pair.
    CONVERTER_AVX2 static char* Pack(const char* kept, char* out) {
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept));
        const __m256i digit = _mm256_sub_epi8(codes, _mm256_set1_epi8('0'));
        const __m256i letter =
            _mm256_sub_epi8(_mm256_or_si256(codes, _mm256_set1_epi8(0x20)), _mm256_set1_epi8('a'));
        const __m256i values = _mm256_or_si256(
            _mm256_and_si256(digit, AtMost(digit, 9)),
            _mm256_and_si256(_mm256_add_epi8(letter, _mm256_set1_epi8(10)), AtMost(letter, 5)));
        // The first digit of each pair times 16 plus the second, then the 16 words as bytes.
        const __m256i words = _mm256_maddubs_epi16(values, _mm256_set1_epi16(0x0110));
        const __m256i bytes = _mm256_packus_epi16(words, words);
        const __m256i ordered = _mm256_permute4x64_epi64(bytes, 0b1000);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
        return out + 16;
    }
};

#endif

// Hands `pairs` each code of a run that RemoveAll(" "), RemoveAll("0x") and RemoveAll(CR), in
// that order, would leave, without building any of those texts. Only a run of "0"s since the last
// CR or other code can still lose its last "0" to an "x", so those are held back until that is
// settled; a CR, between lines or inside one, settles them. With no "0" held, a pair without
// blanks, "0"s or "x"s passes as it stands.
void ReadRun(std::string_view run, Cutter& pairs, [[maybe_unused]] bool vector) {
    std::size_t heldZeros = 0;
    const char* next = run.data();
    const char* const end = next + run.size();
    while (next != end) {
#if defined(CONVERTER_AVX2_KERNELS)
        if (vector && heldZeros == 0) next = internal::avx2::ReadBlocks<Avx2Hex>(next, end, pairs);
#endif
        // A block the scalar way before the kernel tries again.
        const char* const stop = next + std::min<std::ptrdiff_t>(end - next, 32);
        while (next < stop) {
            if (heldZeros == 0 && end - next >= 2 && next[0] == '0' && next[1] == 'x') {
                next += 2;  // a prefix with nothing held goes at once
                continue;
            }
            if (heldZeros == 0 && pairs.AddWhole(next, end, StopsAWholePair)) continue;
            const char code = *next++;
            if (code == ' ') continue;
            if (code == 'x' && heldZeros > 0) {
                --heldZeros;
                continue;
            }
            if (code == '0') {
                ++heldZeros;
                continue;
            }
            for (; heldZeros > 0; --heldZeros)
                pairs.Add('0');
            if (code != CR) pairs.Add(code);
        }
    }
    for (; heldZeros > 0; --heldZeros)
        pairs.Add('0');
}

}  // namespace

unsigned char HexToByte(std::string_view pair) {
    assert(pair.size() == 2);
    return static_cast<unsigned char>(kDigitValues[static_cast<unsigned char>(pair[0])] * 16 +
                                      kDigitValues[static_cast<unsigned char>(pair[1])]);
}

ConversionResult TextToHex(const LineList& lines) { return internal::JoinItems(lines, kItems); }

// The CR between two runs settles held "0"s like any other CR, so each run reads on its own.
ConversionResult HexToText(const LineList& lines) {
    const bool vector = internal::RunVectorReaders();
    return internal::MakeTextUpTo(internal::JoinedSize(lines) / 2, [&](char* const begin) {
        Cutter pairs(begin);
        internal::ForEachRun(lines, [&](std::string_view run) { ReadRun(run, pairs, vector); });
        return static_cast<std::size_t>(pairs.out - begin);
    });
}

}  // namespace converter
