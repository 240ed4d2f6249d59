// How the text areas' characters map to the engine's 8-bit codes.
//
// The codes are those of windows-1252, in its complete form where the five codes it leaves
// undefined (129, 141, 143, 144, 157) stand for the control characters of the same number, so
// that every code has a character. Codes with no glyph of their own are copied out as Unicode
// control pictures: 0 to 31 (but tab, LF and CR) as U+2400 to U+241F, and 127 as U+2421; reading
// takes those pictures back to their codes, as it does the control characters themselves, so a
// result copied into the input area converts back to the same codes.

#ifndef CONVERTER_CODEPAGE_H
#define CONVERTER_CODEPAGE_H

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "Engine.h"

namespace codepage {

// The codes of characters that come into an area. A character outside the code page (a
// surrogate pair counts as one character) reads as "?"; each line break (CR LF, a lone CR or LF,
// U+2028, U+2029) reads as one CR.  ToCodes(u"€ 😀\r\n") == "\x80 ?\r"
converter::Text ToCodes(QStringView characters);

// What ToCodes gives for the same characters, where `bytes` are ASCII (each below 128), as
// text from another program usually is; nothing where they are not.
//   AsciiToCodes("a\r\nb\n") == "a\rb\r";  AsciiToCodes("\xC3\xA9") == std::nullopt
std::optional<converter::Text> AsciiToCodes(std::string_view bytes);

// Whether every byte of `bytes` is below 128: ASCII, which is codes as it is but for its line
// breaks.  IsAscii("a\r\n") == true;  IsAscii("\xC3\xA9") == false
bool IsAscii(std::string_view bytes);

// The characters that show `codes`. A CR LF pair, a lone CR and a lone LF each become one "\n".
//   FromCodes("A\0\r\nB") == u"A␀\nB"
QString FromCodes(std::string_view codes);

// The same characters in UTF-8, the form the X clipboard sends, made without a string of
// characters in between.  ToUtf8("A\x80\r") == "A\xE2\x82\xAC\n"
QByteArray ToUtf8(std::string_view codes);
// The same for codes that lie in several stretches, one after the other, made into one buffer
// sized once; a CR LF pair split between two stretches is one line break, as in the joined codes.
//   ToUtf8({"A\x80", "\r"}) == "A\xE2\x82\xAC\n"
QByteArray ToUtf8(std::span<const std::string_view> stretches);

// The forms in which another program takes a copy: UTF-8, or Latin-1 (X11's STRING), in which a
// character beyond Latin-1 reads "?". Either way each line break is one "\n", as FromCodes
// gives it.
enum class Encoding { Utf8, Latin1 };

// A place in codes that lie in several stretches: the stretch, and the code in it.
struct Place {
    std::size_t stretch = 0;
    std::size_t code = 0;
    bool operator==(const Place&) const = default;
};

// The most bytes one code takes in either encoding: every character of the code page lies below
// U+10000.
inline constexpr std::size_t kMostBytesPerCode = 3;

// The bytes that `stretches` take in `encoding`.
//   EncodedSize(Encoding::Utf8, {"A\x80\r", "\n"}) == 5
std::size_t EncodedSize(Encoding encoding, std::span<const std::string_view> stretches);

// Writes the bytes of the codes from `at` on into `out`, as many codes as fit whole, moves `at`
// past them and gives the bytes written; `at` stands at {stretches.size(), 0} once all are
// written. So a copy goes out a piece at a time, and is never made whole.
//   Place at; char out[4]; Encode(Encoding::Utf8, {"A\x80\r"}, at, out) == 4, at == {0, 2}
std::size_t Encode(Encoding encoding, std::span<const std::string_view> stretches, Place& at,
                   std::span<char> out);

// The character that shows `code`.  CharacterOf(0x80) == u'€';  CharacterOf(0) == u'␀'
QChar CharacterOf(unsigned char code);

// The short name of a code that has no glyph of its own, which an area draws in its place; empty
// for the codes that have one (tab, LF and CR included).  ControlName(27) == "ESC"
QStringView ControlName(unsigned char code);

}  // namespace codepage

#endif  // CONVERTER_CODEPAGE_H
