#include <gtest/gtest.h>

#include <cstdint>

#include "support/Encoding.h"

namespace pel {
namespace {

TEST(Encoding, Cp1252RoundTripsEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Encoding, SpanishAndEuroMapBothWays) {
  EXPECT_EQ(Cp1252ToUtf8("P\xe1g. \x80"), "Pág. €");
  EXPECT_EQ(Doc("DOCUMENTO ELECTRÓNICO"), "DOCUMENTO ELECTR\xd3NICO");
  EXPECT_EQ(Doc("π"), "?");  // no Windows-1252 byte
  EXPECT_EQ(Utf8ToCp1252("\xe1"), "\xe1");  // stray 8-bit byte survives
}

// Characters the code page lacks but that have an obvious stand-in: the ones spreadsheets
// and word processors write into numbers and names.
TEST(Encoding, MissingCharactersTakeTheirCustomaryEquivalent) {
  struct Case {
    const char* utf8;
    const char* cp1252;
  };
  const Case cases[] = {
      {"\u22123.10", "-3.10"},            // minus sign
      {"a\u2010b\u2011c", "a-b-c"},       // hyphen, non-breaking hyphen
      {"1\u20122", "1\x96" "2"},              // figure dash: en dash
      {"\u2015", "\x97"},                  // horizontal bar: em dash
      {"1\u202F234,5", "1\xA0" "234,5"},   // narrow no-break space between thousands
      {"1\u2007234", "1\xA0" "234"},       // figure space
      {"a\u2009b\u2008c\u200Ad", "a b c d"},
      {"\uFEFFx\u200By\u200Cz\u200D", "xyz"},  // zero-width characters vanish
      {"5\u2032 6\u2033", "5' 6\""},        // primes
      {"\u2264 0,5 \u03BCg", "<= 0,5 \xB5g"},
      {"\u2013 \u2014 \u2026 \u201C\u201D \u2022", "\x96 \x97 \x85 \x93\x94 \x95"},  // the code page's own
      {"\u03C0 \u4E2D", "? ?"},             // nothing fits
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

// The table the converter walks: every entry is reached through UTF-8, never shadows a
// byte the code page has, and stands in with text that round-trips.
TEST(Encoding, EveryEquivalentIsReachedAndSound) {
  char32_t previous = 0;
  for (const Cp1252Equivalent& e : Cp1252Equivalents()) {
    const auto label = static_cast<uint32_t>(e.codePoint);
    EXPECT_GT(e.codePoint, previous) << "unsorted at U+" << std::hex << label;
    previous = e.codePoint;
    EXPECT_EQ(CodePointToCp1252(e.codePoint), -1) << std::hex << label;
    std::string utf8;
    AppendUtf8(utf8, e.codePoint);
    EXPECT_EQ(Utf8ToCp1252("<" + utf8 + ">"), "<" + std::string(e.cp1252) + ">") << std::hex << label;
    EXPECT_EQ(e.cp1252.find('?'), std::string_view::npos);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(e.cp1252)), e.cp1252);
  }
}

TEST(Encoding, CaseMappingKeepsAccents) {
  EXPECT_EQ(UpperCaseCp1252(Doc("pág. ñ")), Doc("PÁG. Ñ"));
  EXPECT_EQ(LowerCaseCp1252(Doc("ÁÉÍ")), Doc("áéí"));
  EXPECT_EQ(UpperAscii(Doc("ñaz")), Doc("ñAZ"));
}

}  // namespace
}  // namespace pel
