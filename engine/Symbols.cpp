// The symbol code: three symbols a code, the symbols of its octal digits.

#include <algorithm>
#include <array>
#include <cstring>

#include "Avx2.h"
#include "Engine.h"
#include "Internal.h"

namespace converter {

namespace {

constexpr std::size_t kGroupSize = 3;
constexpr std::size_t kShortestLastGroup = 2;  // one symbol left over is dropped
constexpr int kNotASymbol = -1;
// Stands in the open group for a blank inside the text, which holds a place but is no symbol.
constexpr char kHeldBlank = '\t';

constexpr std::array<int, 256> kSymbolValues = [] {
    std::array<int, 256> values{};
    values.fill(kNotASymbol);
    for (int digit = 0; digit < 8; ++digit) {
        values[static_cast<unsigned char>(SymbolDigits[digit])] = digit;
    }
    return values;
}();

bool IsSymbol(char code) { return kSymbolValues[static_cast<unsigned char>(code)] != kNotASymbol; }

// Each code's group, written by ByteToSymbols once.
const internal::ItemTable<kGroupSize>& SymbolItems() {
    static const auto items = internal::TableOf<kGroupSize>(ByteToSymbols);
    return items;
}

unsigned char GroupToCode(std::string_view group) {
    return static_cast<unsigned char>(SymbolsToByte(group) & 0xFF);
}

using Cutter = internal::GroupCutter<kGroupSize, GroupToCode>;

#if defined(CONVERTER_AVX2_KERNELS)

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
        const std::uint32_t gone =
            internal::avx2::Where(codes, ' ') | internal::avx2::Where(codes, CR);
        return (keep | gone) == ~0u ? 32 : 0;
    }

    CONVERTER_AVX2 static __m128i Gather(const std::array<std::array<char, 16>, 3>& from,
                                         const __m128i (&digits)[3]) {
        __m128i gathered = _mm_setzero_si128();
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
        for (int source = 0; source < 3; ++source) {
            const __m128i codes = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(kept + std::ptrdiff_t{16} * source));
            digits[source] = _mm_shuffle_epi8(table, _mm_and_si128(codes, _mm_set1_epi8(15)));
        }
        const __m128i high = _mm_and_si128(_mm_slli_epi16(Gather(kGather[0], digits), 6),
                                           _mm_set1_epi8(static_cast<char>(0xC0)));
        const __m128i middle = _mm_slli_epi16(Gather(kGather[1], digits), 3);
        const __m128i codes = _mm_or_si128(_mm_or_si128(high, middle), Gather(kGather[2], digits));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), codes);
        return out + 16;
    }
};

#endif

// How many codes of JoinLines(lines) stand before its first code above 32: all, if none is.
std::size_t LeadingBlanks(const LineList& lines) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) ++count;  // the CR between two lines
        const auto first = std::find_if_not(lines[i].begin(), lines[i].end(), internal::IsBlank);
        count += first - lines[i].begin();
        if (first != lines[i].end()) return count;
    }
    return count;
}

// How many codes of JoinLines(lines) stand after its last code above 32.
std::size_t TrailingBlanks(const LineList& lines) {
    std::size_t count = 0;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (i + 1 < lines.size()) ++count;  // the CR between two lines
        const auto last = std::find_if_not(lines[i].rbegin(), lines[i].rend(), internal::IsBlank);
        count += last - lines[i].rbegin();
        if (last != lines[i].rend()) return count;
    }
    return count;
}

}  // namespace

Text IntToOct(std::uint32_t value) {
    Text digits;
    do {
        digits.push_back(static_cast<char>('0' + (value & 7)));
        value >>= 3;
    } while (value != 0);
    std::reverse(digits.begin(), digits.end());
    return digits;
}

std::int32_t OctToInt(std::string_view digits) {
    std::uint32_t value = 0;
    for (char digit : digits)
        value = value * 8 + static_cast<std::uint32_t>(digit - '0');
    return static_cast<std::int32_t>(value);
}

Text ByteToSymbols(unsigned char code) {
    Text group(kGroupSize, SymbolDigits[0]);
    const Text digits = IntToOct(code);
    std::transform(digits.begin(), digits.end(), group.end() - std::ssize(digits),
                   [](char digit) { return SymbolDigits[digit - '0']; });
    return group;
}

// The digits are read as OctToInt reads them, most significant first, without building the
// digit text.
std::int32_t SymbolsToByte(std::string_view group) {
    std::int32_t value = 0;
    for (char code : group.substr(0, kGroupSize)) {
        const int digit = kSymbolValues[static_cast<unsigned char>(code)];
        if (digit != kNotASymbol) value = value * 8 + digit;
    }
    return value;
}

ConversionResult TextToNonsens(const LineList& lines) {
    const std::size_t size = internal::JoinedSize(lines);
    const std::size_t lead = LeadingBlanks(lines);
    if (lead == size) return Text();
    const std::size_t kept = size - lead - TrailingBlanks(lines);
    const auto& items = SymbolItems();
    return internal::MakeText(kept * kGroupSize, [&](char* out) {
        std::size_t at = 0;
        internal::ForEachJoinedCode(lines, [&](char code) {
            // Before the kept stretch the unsigned difference wraps around, so one test serves
            // both ends.
            if (at++ - lead >= kept) return;
            std::memcpy(out, items[static_cast<unsigned char>(code)].data(), kGroupSize);
            out += kGroupSize;
        });
    });
}

// Codes 0 to 32 are never symbols, so a blank inside the text only holds a place in its group.
// Blanks are therefore counted rather than kept, dropped at the start, and held back until a
// later code shows that they are not at the end. The CRs between runs are removed like all
// others, so the runs read one after the other.
ConversionResult NonsensToText(const LineList& lines) {
    [[maybe_unused]] const bool vector = internal::RunVectorReaders();
    return internal::MakeTextUpTo(
        internal::JoinedSize(lines) / kGroupSize + 1, [&](char* const begin) {
            Cutter groups(begin);
            bool started = false;
            std::size_t heldBlanks = 0;
            internal::ForEachRun(lines, [&](std::string_view run) {
                const char* next = run.data();
                const char* const end = next + run.size();
                while (next != end) {
#if defined(CONVERTER_AVX2_KERNELS)
                    if (vector && started && heldBlanks == 0 &&
                        std::all_of(groups.open, groups.open + groups.filled, IsSymbol)) {
                        next = internal::avx2::ReadBlocks<Avx2Symbols>(next, end, groups);
                    }
#endif
                    // A block the scalar way before the kernel tries again.
                    const char* const stop = next + std::min<std::ptrdiff_t>(end - next, 32);
                    while (next < stop) {
                        if (started && heldBlanks == 0 &&
                            groups.AddWhole(next, end, internal::IsBlank))
                            continue;
                        const char code = *next++;
                        if (internal::IsSpaceOrCr(code)) continue;
                        if (internal::IsBlank(code)) {
                            heldBlanks += started;
                            continue;
                        }
                        started = true;
                        for (; heldBlanks > 0; --heldBlanks)
                            groups.Add(kHeldBlank);
                        groups.Add(code);
                    }
                }
            });
            groups.Finish(kShortestLastGroup);
            return static_cast<std::size_t>(groups.out - begin);
        });
}

}  // namespace converter
