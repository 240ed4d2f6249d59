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

// The code of every UTF-16 unit, "?" for those outside the code page.
const std::array<char, 65536>& Codes() {
    static const std::array<char, 65536> codes = [] {
        std::array<char, 65536> table;
        table.fill('?');
        for (int code = 0; code < 256; ++code) {
            table[kCharacters[code]] = static_cast<char>(code);
        }
        return table;
    }();
    return codes;
}

}  // namespace

converter::Text ToCodes(QStringView line) {
    const auto& codes = Codes();
    converter::Text text(static_cast<std::size_t>(line.size()), '\0');
    std::size_t written = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t unit = line[i].unicode();
        text[written++] = codes[unit];
        if (QChar::isHighSurrogate(unit) && i + 1 < line.size() && line[i + 1].isLowSurrogate()) {
            ++i;
        }
    }
    text.resize(written);
    return text;
}

QString FromCodes(std::string_view codes) {
    QString characters(static_cast<qsizetype>(codes.size()), Qt::Uninitialized);
    QChar* out = characters.data();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const auto code = static_cast<unsigned char>(codes[i]);
        if (code == '\r') {
            *out++ = u'\n';
            if (i + 1 < codes.size() && codes[i + 1] == '\n') ++i;
        } else {
            *out++ = kCharacters[code];
        }
    }
    characters.truncate(out - characters.data());
    return characters;
}

}  // namespace codepage
