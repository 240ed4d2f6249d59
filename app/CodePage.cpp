#include "CodePage.h"

#include <array>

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

// The UTF-8 of each code, in its first bytes, and their count in the last.
using Utf8OfCode = std::array<std::array<char, 4>, 256>;
const Utf8OfCode& Utf8Table() {
    static const Utf8OfCode table = [] {
        Utf8OfCode utf8{};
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

constexpr std::size_t kBlock = 16;

// Whether the kBlock codes at `codes` are all printable ASCII (32 to 126), each its own one byte
// of UTF-8, as nearly all of a big text is: such a block is copied as it is.
bool PrintableBlock(const char* codes) {
#if defined(__SSE2__)
    // Signed compares: the codes from 128 on are below 32 too.
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes));
    const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(block, _mm_set1_epi8(31)),
                                            _mm_cmplt_epi8(block, _mm_set1_epi8(127)));
    return _mm_movemask_epi8(printable) == 0xFFFF;
#else
    bool printable = true;
    for (std::size_t i = 0; i < kBlock; ++i)
        printable &= codes[i] >= 32 && codes[i] < 127;
    return printable;
#endif
}

std::size_t Utf8Size(std::string_view codes) {
    const Utf8OfCode& utf8 = Utf8Table();
    std::size_t size = 0;
    for (std::size_t i = 0; i < codes.size();) {
        if (codes.size() - i >= kBlock && PrintableBlock(&codes[i])) {
            size += kBlock;
            i += kBlock;
            continue;
        }
        for (const std::size_t stop = std::min(codes.size(), i + kBlock); i < stop; ++i) {
            // A CR LF pair is one line break, as FromCodes gives it.
            if (codes[i] == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
            size += static_cast<std::size_t>(utf8[static_cast<unsigned char>(codes[i])][3]);
        }
    }
    return size;
}

char* WriteUtf8(std::string_view codes, char* out) {
    const Utf8OfCode& utf8 = Utf8Table();
    for (std::size_t i = 0; i < codes.size();) {
        if (codes.size() - i >= kBlock && PrintableBlock(&codes[i])) {
            std::memcpy(out, &codes[i], kBlock);
            out += kBlock;
            i += kBlock;
            continue;
        }
        for (const std::size_t stop = std::min(codes.size(), i + kBlock); i < stop; ++i) {
            const std::array<char, 4>& bytes = utf8[static_cast<unsigned char>(codes[i])];
            if (codes[i] == '\r' && i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
            for (int b = 0; b < bytes[3]; ++b)
                *out++ = bytes[static_cast<std::size_t>(b)];
        }
    }
    return out;
}

}  // namespace

QByteArray ToUtf8(std::string_view codes) { return ToUtf8(std::span(&codes, 1)); }

QByteArray ToUtf8(std::span<const std::string_view> stretches) {
    std::size_t size = 0;
    for (const std::string_view stretch : stretches)
        size += Utf8Size(stretch);
    QByteArray utf8(static_cast<qsizetype>(size), Qt::Uninitialized);
    char* out = utf8.data();
    for (const std::string_view stretch : stretches)
        out = WriteUtf8(stretch, out);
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
