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
// sized once: what another program reading a copy of them takes.
//   ToUtf8({"A\x80", "\r"}) == "A\xE2\x82\xAC\n"
QByteArray ToUtf8(std::span<const std::string_view> stretches);

// The character that shows `code`.  CharacterOf(0x80) == u'€';  CharacterOf(0) == u'␀'
QChar CharacterOf(unsigned char code);

// The short name of a code that has no glyph of its own, which an area draws in its place; empty
// for the codes that have one (tab, LF and CR included).  ControlName(27) == "ESC"
QStringView ControlName(unsigned char code);

}  // namespace codepage

#endif  // CONVERTER_CODEPAGE_H
