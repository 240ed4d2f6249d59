#include "CodePage.h"

#include <algorithm>
#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace codepage {

namespace {

constexpr char16_t kPictureOfNull = u'\u2400';
constexpr char16_t kPictureOfDelete = u'\u2421';

// The characters of windows-1252 that are not the Latin-1 character of the same number.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

// The character that shows each code.
constexpr std::array<char16_t, 256> kCharacters = [] {
    std::array<char16_t, 256> characters{};
    for (int code = 0; code < 256; ++code)
        characters[code] = static_cast<char16_t>(code);
    for (int code = 0; code < 32; ++code) {
        characters[code] = static_cast<char16_t>(kPictureOfNull + code);
    }
    characters['\t'] = u'\t';
    characters['\n'] = u'\n';
    characters['\r'] = u'\r';
    characters[127] = kPictureOfDelete;
    for (int i = 0; i < 32; ++i)
        characters[128 + i] = kHighControls[i];
    return characters;
}();

// The code of every UTF-16 unit, "?" for those outside the code page. The control characters
// read as themselves as well as their pictures; every line break reads as CR.
const std::array<char, 65536>& Codes() {
    static const std::array<char, 65536> codes = [] {
        std::array<char, 65536> table;
        table.fill('?');
        for (int code = 0; code < 256; ++code) {
            table[kCharacters[code]] = static_cast<char>(code);
        }
        for (int code = 0; code < 32; ++code)
            table[code] = static_cast<char>(code);
        table[127] = 127;
        for (char16_t lineBreak : {u'\n', u'\u2028', u'\u2029'})
            table[lineBreak] = '\r';
        return table;
    }();
    return codes;
}

// The names of the codes 0 to 31 and of the five undefined high codes, as the C0 and C1
// control sets call them.
constexpr std::array<const char16_t*, 32> kLowNames = {
    u"NUL", u"SOH", u"STX", u"ETX", u"EOT", u"ENQ", u"ACK", u"BEL", u"BS",  u"",    u"",
    u"VT",  u"FF",  u"",    u"SO",  u"SI",  u"DLE", u"DC1", u"DC2", u"DC3", u"DC4", u"NAK",
    u"SYN", u"ETB", u"CAN", u"EM",  u"SUB", u"ESC", u"FS",  u"GS",  u"RS",  u"US",
};

}  // namespace

converter::Text ToCodes(QStringView characters) {
    const auto& codes = Codes();
    const qsizetype size = characters.size();
    converter::Text text;
    text.resize_and_overwrite(static_cast<std::size_t>(size), [&](char* const begin, std::size_t) {
        char* out = begin;
        for (qsizetype i = 0; i < size; ++i) {
            const char16_t unit = characters[i].unicode();
            *out++ = codes[unit];
            const bool pairs =
                i + 1 < size &&
                ((QChar::isHighSurrogate(unit) && characters[i + 1].isLowSurrogate()) ||
                 (unit == u'\r' && characters[i + 1] == u'\n'));
            i += pairs;
        }
        return static_cast<std::size_t>(out - begin);
    });
    return text;
}

// The bytes are ORed together in independent lanes, which the compiler makes vector code of.
bool IsAscii(std::string_view bytes) {
    unsigned char high = 0;
    for (const char byte : bytes)
        high |= static_cast<unsigned char>(byte);
    return high < 0x80;
}

std::optional<converter::Text> AsciiToCodes(std::string_view bytes) {
    if (!IsAscii(bytes)) return std::nullopt;
    converter::Text codes;
    codes.resize_and_overwrite(bytes.size(), [&](char* const begin, std::size_t) {
        return static_cast<std::size_t>(converter::FoldLineBreaks(bytes, begin) - begin);
    });
    return codes;
}

QString FromCodes(std::string_view codes) {
    QString characters(static_cast<qsizetype>(codes.size()), Qt::Uninitialized);
    QChar* out = characters.data();
    for (std::size_t i = 0; i < codes.size();) {
        if (const std::size_t lineBreak = converter::LineBreakLength(codes, i)) {
            *out++ = u'\n';
            i += lineBreak;
        } else {
            *out++ = kCharacters[static_cast<unsigned char>(codes[i++])];
        }
    }
    characters.truncate(out - characters.data());
    return characters;
}

namespace {

// The bytes of each code in one encoding, in their first bytes, and their count in the last.
using BytesOfCode = std::array<std::array<char, 4>, 256>;

const BytesOfCode& Utf8Table() {
    static const BytesOfCode table = [] {
        BytesOfCode utf8{};
        for (int code = 0; code < 256; ++code) {
            const char16_t unit = code == '\r' ? u'\n' : kCharacters[code];
            std::array<char, 4>& bytes = utf8[code];
            if (unit < 0x80) {
                bytes = {static_cast<char>(unit), 0, 0, 1};
            } else if (unit < 0x800) {
                bytes = {static_cast<char>(0xC0 | (unit >> 6)),
                         static_cast<char>(0x80 | (unit & 0x3F)), 0, 2};
            } else {
                bytes = {static_cast<char>(0xE0 | (unit >> 12)),
                         static_cast<char>(0x80 | ((unit >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (unit & 0x3F)), 3};
            }
        }
        return utf8;
    }();
    return table;
}

const BytesOfCode& Latin1Table() {
    static const BytesOfCode table = [] {
        BytesOfCode latin1{};
        for (int code = 0; code < 256; ++code) {
            const char16_t unit = code == '\r' ? u'\n' : kCharacters[code];
            latin1[code] = {static_cast<char>(unit <= 0xFF ? unit : u'?'), 0, 0, 1};
        }
        return latin1;
    }();
    return table;
}

constexpr std::size_t kBlock = 16;

// Whether the kBlock codes at `codes` are printable ASCII (32 to 126) and CRs, the last not a CR
// where `mayPairAfter` (an LF may follow the block), as nearly all of a big text is: each is its
// own one byte in either encoding, a CR "\n", and none pairs with an LF. Where they are, and `out`
// is given, writes those bytes there.
bool PlainBlock(const char* codes, char* out, bool mayPairAfter) {
#if defined(__SSE2__)
    // Signed compares: the codes from 128 on are below 32 too.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(31)),
                                            _mm_cmplt_epi8(block, _mm_set1_epi8(127)));
    const __m128i cr = _mm_cmpeq_epi8(block, _mm_set1_epi8('\r'));
    if (_mm_movemask_epi8(_mm_or_si128(printable, cr)) != 0xFFFF ||
        (mayPairAfter && codes[kBlock - 1] == '\r'))
        return false;
    if (out) {
        const __m128i lineFeeds = _mm_and_si128(cr, _mm_set1_epi8('\n'));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_andnot_si128(cr, block), lineFeeds));
    }
    return true;
#else
    bool plain = !mayPairAfter || codes[kBlock - 1] != '\r';
    for (std::size_t i = 0; i < kBlock; ++i)
        plain &= (codes[i] >= 32 && codes[i] < 127) || codes[i] == '\r';
    if (plain && out) {
        for (std::size_t i = 0; i < kBlock; ++i)
            out[i] = codes[i] == '\r' ? '\n' : codes[i];
    }
    return plain;
#endif
}

// The first place after the stretch `stretch` that holds a code; none where no code follows.
std::optional<Place> FirstCodeAfter(std::span<const std::string_view> stretches,
                                    std::size_t stretch) {
    for (std::size_t next = stretch + 1; next < stretches.size(); ++next) {
        if (!stretches[next].empty()) return Place{next, 0};
    }
    return std::nullopt;
}

// Encode, and EncodedSize where kWrite is false and `room` unbounded: one walk for both, so that
// the size made ready is the size written.
template <bool kWrite>
std::size_t Walk(const BytesOfCode& table, std::span<const std::string_view> stretches, Place& at,
                 char* const out, const std::size_t room) {
    std::size_t written = 0;
    while (at.stretch < stretches.size()) {
        const std::string_view codes = stretches[at.stretch];
        Place after{at.stretch + 1, 0};
        std::size_t i = at.code;
        while (i < codes.size()) {
            // Many short lines end a block with a CR a third of the time or more, and one of
            // the same stretch tells whether an LF follows it.
            if (codes.size() - i >= kBlock && room - written >= kBlock &&
                PlainBlock(&codes[i], kWrite ? out + written : nullptr,
                           codes.size() - i == kBlock || codes[i + kBlock] == '\n')) {
                written += kBlock;
                i += kBlock;
                continue;
            }
            for (const std::size_t stop = std::min(codes.size(), i + kBlock); i < stop; ++i) {
                const std::array<char, 4>& bytes = table[static_cast<unsigned char>(codes[i])];
                const auto size = static_cast<std::size_t>(bytes[3]);
                if (room - written < size) {
                    at.code = i;
                    return written;
                }
                if constexpr (kWrite) {
                    for (std::size_t b = 0; b < size; ++b)
                        out[written + b] = bytes[b];
                }
                written += size;
                if (codes[i] != '\r') continue;
                // A CR LF pair is one line break, as FromCodes gives it, also where the pair is
                // split between two stretches.
                if (i + 1 < codes.size()) {
                    i += codes[i + 1] == '\n';
                } else if (const auto next = FirstCodeAfter(stretches, at.stretch);
                           next && stretches[next->stretch][0] == '\n') {
                    after = {next->stretch, 1};
                }
            }
        }
        at = after;
    }
    at = {stretches.size(), 0};
    return written;
}

const BytesOfCode& TableOf(Encoding encoding) {
    return encoding == Encoding::Utf8 ? Utf8Table() : Latin1Table();
}

}  // namespace

std::size_t EncodedSize(Encoding encoding, std::span<const std::string_view> stretches) {
    Place start;
    return Walk<false>(TableOf(encoding), stretches, start, nullptr, SIZE_MAX);
}

std::size_t Encode(Encoding encoding, std::span<const std::string_view> stretches, Place& at,
                   std::span<char> out) {
    return Walk<true>(TableOf(encoding), stretches, at, out.data(), out.size());
}

QByteArray ToUtf8(std::string_view codes) { return ToUtf8(std::span(&codes, 1)); }

QByteArray ToUtf8(std::span<const std::string_view> stretches) {
    QByteArray utf8(static_cast<qsizetype>(EncodedSize(Encoding::Utf8, stretches)),
                    Qt::Uninitialized);
    Place start;
    Encode(Encoding::Utf8, stretches, start, std::span(utf8.data(), utf8.size()));
    return utf8;
}

QChar CharacterOf(unsigned char code) { return kCharacters[code]; }

QStringView ControlName(unsigned char code) {
    if (code < 32) return kLowNames[code];
    switch (code) {
        case 127:
            return u"DEL";
        case 129:
            return u"HOP";
        case 141:
            return u"RI";
        case 143:
            return u"SS3";
        case 144:
            return u"DCS";
        case 157:
            return u"OSC";
        default:
            return {};
    }
}

}  // namespace codepage
