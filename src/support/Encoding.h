#pragma once
// Document text is Windows-1252 bytes everywhere in the core. These helpers are the one
// road between those bytes and Unicode (UTF-8 for Qt, JSON and the terminal).
#include <span>
#include <string>
#include <string_view>

namespace pel {

// One Windows-1252 byte to its Unicode code point. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value so
// that a round trip never loses a byte.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The Windows-1252 byte for a code point, or -1 when the code page has none.
int CodePointToCp1252(char32_t cp);

// Windows-1252 bytes to UTF-8.
std::string Cp1252ToUtf8(std::string_view cp1252);

// A character the code page lacks and the Windows-1252 text that stands in for it (empty:
// the character is invisible and is dropped). Sorted by code point.
struct Cp1252Equivalent {
  char32_t codePoint;
  std::string_view cp1252;
};
// Every equivalent the conversion to Windows-1252 knows.
std::span<const Cp1252Equivalent> Cp1252Equivalents();

// One code point appended to UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);

// UTF-8 to Windows-1252. A character without a byte takes its customary equivalent (a
// minus sign or a hyphen becomes "-", a narrow no-break space the no-break space, a
// zero-width space nothing) and '?' only when nothing fits. Invalid UTF-8 bytes are taken
// as Windows-1252 bytes themselves, so a source that was already 8-bit survives.
std::string Utf8ToCp1252(std::string_view utf8);

// Spanish literals in source are UTF-8: this converts one for comparison with, or
// insertion into, document text.
inline std::string Doc(std::string_view utf8Literal) { return Utf8ToCp1252(utf8Literal); }

// Upper/lower case of Windows-1252 text, letters with accents included (as the Windows
// ANSI case functions do).
std::string UpperCaseCp1252(std::string_view s);
std::string LowerCaseCp1252(std::string_view s);
// ASCII-only upper case (for tags and keywords, which are plain ASCII).
std::string UpperAscii(std::string_view s);

}  // namespace pel
