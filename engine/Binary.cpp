// The binary notation: "01000001 01000010".

#include "Avx2.h"
#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kGroupSize = 8;
constexpr std::size_t kShortestLastGroup = 1;  // a short last group reads however short it is

// Each code's group, written by ByteToBin once, so that the conversion copies instead of
// computing digits.
const internal::ItemTable<kGroupSize>& BinaryItems() {
    static const auto items = internal::TableOf<kGroupSize>(ByteToBin);
    return items;
}

using Cutter = internal::GroupCutter<kGroupSize, BinToByte>;

#if defined(CONVERTER_AVX2_KERNELS)

// Every code but a space or CR is kept, and every code is settled as soon as it is seen.
struct Avx2Binary {
    static constexpr std::size_t kChunk = 32;

    CONVERTER_AVX2 static std::size_t Look(__m256i codes, std::uint32_t& keep) {
        keep = ~(internal::avx2::Where(codes, ' ') | internal::avx2::Where(codes, CR));
        return 32;
    }

    // Four groups at `kept` into four codes: the "1"s as bits, each group's eight bytes reversed
    // first so that its first code lands on the highest bit.
    CONVERTER_AVX2 static char* Pack(const char* kept, char* out) {
        const __m256i codes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kept));
        const __m256i ones = _mm256_cmpeq_epi8(codes, _mm256_set1_epi8('1'));
        const __m256i reverse =
            _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2,
                             1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
        const int bits = _mm256_movemask_epi8(_mm256_shuffle_epi8(ones, reverse));
        std::memcpy(out, &bits, 4);
        return out + 4;
    }
};

#endif

void ReadScalar(const char*& next, const char* end, Cutter& groups) {
    while (next < end) {
        if (groups.AddWhole(next, end, internal::IsSpaceOrCr)) continue;
        const char code = *next++;
        if (!internal::IsSpaceOrCr(code)) groups.Add(code);
    }
}

}  // namespace

Text ByteToBin(unsigned char code) {
    Text group(kGroupSize, '0');
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        if (code & (0x80 >> i)) group[i] = '1';
    }
    return group;
}

unsigned char BinToByte(std::string_view group) {
    unsigned value = 0;
    for (std::size_t i = 0; i < kGroupSize; ++i) {
        value = (value << 1) | (i < group.size() && group[i] == '1');
    }
    return static_cast<unsigned char>(value);
}

ConversionResult TextToBinary(const LineList& lines) {
    if (internal::JoinedSize(lines) == 0) return std::nullopt;
    return internal::JoinItems(lines, BinaryItems());
}

// The CRs between runs are removed like all others, so the runs read one after the other.
ConversionResult BinaryToText(const LineList& lines) {
    const std::size_t most = (internal::JoinedSize(lines) + kGroupSize - 1) / kGroupSize;
    [[maybe_unused]] const bool vector = internal::RunVectorReaders();
    return internal::MakeTextUpTo(most, [&](char* const begin) {
        Cutter groups(begin);
        internal::ForEachRun(lines, [&](std::string_view run) {
            const char* next = run.data();
            const char* const end = next + run.size();
#if defined(CONVERTER_AVX2_KERNELS)
            if (vector) next = internal::avx2::ReadBlocks<Avx2Binary>(next, end, groups);
#endif
            ReadScalar(next, end, groups);
        });
        groups.Finish(kShortestLastGroup);
        return static_cast<std::size_t>(groups.out - begin);
    });
}

}  // namespace converter
