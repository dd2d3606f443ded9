#include "support/Encoding.h"

#include <algorithm>
#include <iterator>

namespace pel {
namespace {

// 0x80..0x9F; undefined positions hold their own value (C1 controls).
constexpr char32_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// What spreadsheets, word processors and the clipboard hand over in place of characters the
// code page has: typographic minus signs and hyphens, the narrow and figure spaces used
// between thousands, primes, bullets and the like. Each becomes what a user typing on a
// Windows machine would have written: a cell showing -3.10 with a true minus sign must
// still read as a number.
constexpr Cp1252Equivalent kEquivalents[] = {
    {0x02B9, "'"},        // modifier letter prime
    {0x02BA, "\""},       // modifier letter double prime
    {0x02BB, "\x91"},     // modifier letter turned comma
    {0x02BC, "\x92"},     // modifier letter apostrophe
    {0x02C8, "'"},        // modifier letter vertical line
    {0x02CB, "`"},        // modifier letter grave accent
    {0x02D0, ":"},        // modifier letter triangular colon
    {0x03BC, "\xB5"},     // Greek small mu, typed for the micro sign of a unit
    {0x2000, " "},        // en quad
    {0x2001, " "},        // em quad
    {0x2002, " "},        // en space
    {0x2003, " "},        // em space
    {0x2004, " "},        // three-per-em space
    {0x2005, " "},        // four-per-em space
    {0x2006, " "},        // six-per-em space
    {0x2007, "\xA0"},     // figure space: does not break, lines up digits
    {0x2008, " "},        // punctuation space
    {0x2009, " "},        // thin space
    {0x200A, " "},        // hair space
    {0x200B, ""},         // zero width space
    {0x200C, ""},         // zero width non-joiner
    {0x200D, ""},         // zero width joiner
    {0x200E, ""},         // left-to-right mark
    {0x200F, ""},         // right-to-left mark
    {0x2010, "-"},        // hyphen
    {0x2011, "-"},        // non-breaking hyphen
    {0x2012, "\x96"},     // figure dash
    {0x2015, "\x97"},     // horizontal bar
    {0x2016, "|"},        // double vertical line
    {0x201B, "\x91"},     // single high-reversed-9 quotation mark
    {0x201F, "\x93"},     // double high-reversed-9 quotation mark
    {0x2023, "\x95"},     // triangular bullet
    {0x2024, "."},        // one dot leader
    {0x2025, ".."},       // two dot leader
    {0x2027, "\xB7"},     // hyphenation point
    {0x2028, "\n"},       // line separator, as a cell's line break reads
    {0x2029, "\n"},       // paragraph separator
    {0x202F, "\xA0"},     // narrow no-break space
    {0x2032, "'"},        // prime
    {0x2033, "\""},       // double prime
    {0x2035, "`"},        // reversed prime
    {0x2036, "\""},       // reversed double prime
    {0x2043, "-"},        // hyphen bullet
    {0x2044, "/"},        // fraction slash
    {0x204E, "*"},        // low asterisk
    {0x205F, " "},        // medium mathematical space
    {0x2060, ""},         // word joiner
    {0x2103, "\xB0" "C"},  // degree Celsius
    {0x2109, "\xB0" "F"},  // degree Fahrenheit
    {0x2116, "N\xBA"},    // numero sign
    {0x212B, "\xC5"},     // angstrom sign
    {0x2212, "-"},        // minus sign
    {0x2215, "/"},        // division slash
    {0x2216, "\\"},       // set minus
    {0x2217, "*"},        // asterisk operator
    {0x2219, "\xB7"},     // bullet operator
    {0x2223, "|"},        // divides
    {0x2236, ":"},        // ratio
    {0x223C, "~"},        // tilde operator
    {0x2248, "~"},        // almost equal to
    {0x2264, "<="},       // less-than or equal to
    {0x2265, ">="},       // greater-than or equal to
    {0x22C5, "\xB7"},     // dot operator
    {0x22EF, "\x85"},     // midline horizontal ellipsis
    {0x2329, "<"},        // left-pointing angle bracket
    {0x232A, ">"},        // right-pointing angle bracket
    {0x2500, "-"},        // box drawings light horizontal
    {0x25CF, "\x95"},     // black circle
    {0x2715, "\xD7"},     // multiplication x
    {0x2716, "\xD7"},     // heavy multiplication x
    {0x27E8, "<"},        // mathematical left angle bracket
    {0x27E9, ">"},        // mathematical right angle bracket
    {0x3000, " "},        // ideographic space
    {0xFE58, "\x97"},     // small em dash
    {0xFE63, "-"},        // small hyphen-minus
    {0xFEFF, ""},         // zero width no-break space (byte order mark)
    {0xFF0D, "-"},        // fullwidth hyphen-minus
};

// Decodes one UTF-8 sequence at s[i]; returns its length or 0 when it is not valid.
size_t DecodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  size_t len = 0;
  if (b0 < 0x80) { cp = b0; return 1; }
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else return 0;
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Overlong forms are not valid UTF-8.
  if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return 0;
  return len;
}

// The stand-in for a code point the code page lacks; nullptr when there is none.
const std::string_view* EquivalentOf(char32_t cp) {
  const auto* end = std::end(kEquivalents);
  const auto* it = std::lower_bound(std::begin(kEquivalents), end, cp,
                                    [](const Cp1252Equivalent& e, char32_t c) { return e.codePoint < c; });
  return it != end && it->codePoint == cp ? &it->cp1252 : nullptr;
}

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::span<const Cp1252Equivalent> Cp1252Equivalents() { return kEquivalents; }

char32_t Cp1252ToCodePoint(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kHigh[byte - 0x80];
  return byte;
}

int CodePointToCp1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return -1;
}

std::string Cp1252ToUtf8(std::string_view in) {
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  for (char c : in) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) out += c;
    else AppendUtf8(out, Cp1252ToCodePoint(b));
  }
  return out;
}

std::string Utf8ToCp1252(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    char32_t cp = 0;
    const size_t len = DecodeUtf8(in, i, cp);
    if (len == 0) {
      out += in[i];
      ++i;
      continue;
    }
    const int b = CodePointToCp1252(cp);
    if (b >= 0) out += static_cast<char>(b);
    else if (const std::string_view* e = EquivalentOf(cp)) out += *e;
    else out += '?';
    i += len;
  }
  return out;
}

namespace {
unsigned char UpperByte(unsigned char b) {
  if (b >= 'a' && b <= 'z') return static_cast<unsigned char>(b - 32);
  if (b >= 0xE0 && b <= 0xFE && b != 0xF7) return static_cast<unsigned char>(b - 32);
  if (b == 0x9A) return 0x8A;  // š
  if (b == 0x9C) return 0x8C;  // œ
  if (b == 0x9E) return 0x8E;  // ž
  if (b == 0xFF) return 0x9F;  // ÿ
  return b;
}
unsigned char LowerByte(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
  if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
  if (b == 0x8A) return 0x9A;
  if (b == 0x8C) return 0x9C;
  if (b == 0x8E) return 0x9E;
  if (b == 0x9F) return 0xFF;
  return b;
}
}  // namespace

std::string UpperCaseCp1252(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(UpperByte(static_cast<unsigned char>(c)));
  return out;
}

std::string LowerCaseCp1252(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(LowerByte(static_cast<unsigned char>(c)));
  return out;
}

std::string UpperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

}  // namespace pel
