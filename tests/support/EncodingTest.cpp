#include <gtest/gtest.h>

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

TEST(Encoding, CaseMappingKeepsAccents) {
  EXPECT_EQ(UpperCaseCp1252(Doc("pág. ñ")), Doc("PÁG. Ñ"));
  EXPECT_EQ(LowerCaseCp1252(Doc("ÁÉÍ")), Doc("áéí"));
  EXPECT_EQ(UpperAscii(Doc("ñaz")), Doc("ñAZ"));
}

}  // namespace
}  // namespace pel
