// How the text areas' characters map to the engine's 8-bit codes.
//
// The codes are those of windows-1252, in its complete form where the five codes it leaves
// undefined (129, 141, 143, 144, 157) stand for the control characters of the same number, so
// that every code has a character. Codes with no glyph of their own are shown as Unicode control
// pictures: 0 to 31 (but tab, LF and CR) as U+2400 to U+241F, and 127 as U+2421; reading takes
// those pictures back to their codes, so a result copied into the input area converts back to
// the same codes.

#ifndef CONVERTER_CODEPAGE_H
#define CONVERTER_CODEPAGE_H

#include <QString>
#include <QStringView>
#include <string_view>

#include "Engine.h"

namespace codepage {

// The codes of one line of an area. A character outside the code page (a surrogate pair counts
// as one character) reads as "?".  ToCodes(u"€ 😀") == "\x80 ?"
converter::Text ToCodes(QStringView line);

// The characters that show `codes`. A CR LF pair, a lone CR and a lone LF each become one "\n".
//   FromCodes("A\0\r\nB") == u"A␀\nB"
QString FromCodes(std::string_view codes);

}  // namespace codepage

#endif  // CONVERTER_CODEPAGE_H
