#include "CodePage.h"

#include <array>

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

std::optional<converter::Text> AsciiToCodes(std::string_view bytes) {
    unsigned char high = 0;
    for (const char byte : bytes)
        high |= static_cast<unsigned char>(byte);
    if (high >= 0x80) return std::nullopt;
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

QByteArray ToUtf8(std::string_view codes) {
    static const std::array<std::array<char, 4>, 256> kUtf8 = [] {
        std::array<std::array<char, 4>, 256> table{};  // the bytes, then their count
        for (int code = 0; code < 256; ++code) {
            const char16_t unit = kCharacters[code];
            std::array<char, 4>& bytes = table[code];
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
        return table;
    }();
    qsizetype size = 0;
    for (const char code : codes)
        size += kUtf8[static_cast<unsigned char>(code)][3];
    QByteArray utf8(size, Qt::Uninitialized);
    char* out = utf8.data();
    for (std::size_t i = 0; i < codes.size();) {
        // Each line break is one "\n", as FromCodes gives it.
        if (const std::size_t lineBreak = converter::LineBreakLength(codes, i)) {
            *out++ = '\n';
            i += lineBreak;
            continue;
        }
        const std::array<char, 4>& bytes = kUtf8[static_cast<unsigned char>(codes[i++])];
        for (int b = 0; b < bytes[3]; ++b)
            *out++ = bytes[static_cast<std::size_t>(b)];
    }
    utf8.truncate(out - utf8.data());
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
