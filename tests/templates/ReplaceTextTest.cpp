#include <gtest/gtest.h>

#include <string>

#include "scripting/Templates.h"
#include "support/Encoding.h"

namespace pel {
namespace {

std::string Replaced(std::string text, std::string_view find, std::string_view repl,
                     bool ignoreCase = false) {
  ReplaceText(find, repl, ignoreCase, kLineBreakMarker, text);
  return text;
}

TEST(ReplaceText, PlainPairsReplaceEveryOccurrence) {
  const struct {
    const char* text;
    const char* find;
    const char* repl;
    bool ignoreCase;
    const char* out;
  } cases[] = {
      {"abab", "ab", "x", false, "xx"},
      {"ABab", "ab", "x", false, "ABx"},
      {"ABab", "ab", "x", true, "xx"},
      {"a\xf1o A\xd1O", "A\xd1O", "year", true, "year year"},  // accented letters fold too
      {"aa", "a", "ab", false, "abab"},                        // a replacement may begin with find
      {"abab", "ab", "", false, ""},                           // removal leaves no occurrence
      {"aXb", "X", "1<INTRO>2", false, "a1\r\n2b"},
      {"xyz", "q", "r", false, "xyz"},
      {"\r\na\r\na\r\n", "\na\r", "\nb\r", false, "\r\nb\r\nb\r\n"},  // matches share a break
  };
  for (const auto& c : cases)
    EXPECT_EQ(Replaced(c.text, c.find, c.repl, c.ignoreCase), c.out) << c.text << " / " << c.find;
}

TEST(ReplaceText, ReportsWhetherItReplaced) {
  std::string t = "abc";
  EXPECT_FALSE(ReplaceText("", "x", false, kLineBreakMarker, t));
  EXPECT_FALSE(ReplaceText("z", "x", false, kLineBreakMarker, t));
  EXPECT_TRUE(ReplaceText("b", "x", false, kLineBreakMarker, t));
  EXPECT_EQ(t, "axc");
}

TEST(ReplaceText, CaretFormsWorkOnLines) {
  const struct {
    const char* text;
    const char* find;
    const char* out;
  } cases[] = {
      {"Total", "^Total^", "T"},
      {"Total 5", "^Total^", "Total 5"},
      {"a\r\nTotal\r\nb", "^Total^", "a\r\nT\r\nb"},
      {"a\r\nTotal 5\r\nb", "^Total^", "a\r\nTotal 5\r\nb"},
      {"a\nTotal\nTotal\nb", "^Total^", "a\nT\nT\nb"},
      {"Total\r\nx\r\nTotal", "^Total^", "T\r\nx\r\nT"},  // first and last line too
      {"Total\r\nTotal\r\nTotal", "^Total^", "T\r\nT\r\nT"},
      {"xTotal\r\nTotalx", "^Total^", "xTotal\r\nTotalx"},
      {"ab1\r\nab2\r\ncab", "^ab", "T1\r\nT2\r\ncab"},
      {"1ab\r\n2ab\r\nabc\r\n3ab", "ab^", "1T\r\n2T\r\nabc\r\n3T"},
      {"abc", "^^", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(Replaced(c.text, c.find, "T"), c.out) << c.text << " / " << c.find;
  EXPECT_EQ(Replaced("a\r\ntotal\r\nb", "^TOTAL^", "T", true), "a\r\nT\r\nb");
  // A whole text replaced by lines that begin with the same word is replaced once.
  EXPECT_EQ(Replaced("Total", "^Total^", "Total<INTRO>neto"), "Total\r\nneto");
}

TEST(ReplaceText, CircularReplacementIsRefused) {
  std::string t = "a";
  try {
    ReplaceText("a", "ba", false, kLineBreakMarker, t);
    FAIL() << "no error";
  } catch (const ECircularReplacement& e) {
    EXPECT_STREQ(e.what(),
                 "Sustitución de textos imposible por referencia circular.\rEl texto \"a\" no se "
                 "puede cambiar por \"ba\" por estar contenido el primero en el segundo.");
    EXPECT_EQ(e.Cp1252Message(), Doc(e.what()));
  }
  EXPECT_EQ(t, "a");
  // Comparing ignoring case finds "A" in "bA"; exact comparison does not.
  EXPECT_THROW(ReplaceText("a", "bA", true, kLineBreakMarker, t), ECircularReplacement);
  EXPECT_TRUE(ReplaceText("a", "bA", false, kLineBreakMarker, t));
  EXPECT_EQ(t, "bA");
  // Beginning with find is allowed only when find does not come back later: "a" -> "aa"
  // would otherwise be replaced for ever.
  EXPECT_THROW(ReplaceText("a", "aa", false, kLineBreakMarker, t), ECircularReplacement);
  EXPECT_THROW(ReplaceText("[A]", "[A][A]", false, kLineBreakMarker, t), ECircularReplacement);
}

TEST(ReplaceText, QuotesAreDoubledInsideScriptLiterals) {
  EXPECT_EQ(Replaced("Msg('[N]')", "[N]", "O'Brien"), "Msg('O''Brien')");
  EXPECT_EQ(Replaced("Nombre: [N]", "[N]", "O'Brien"), "Nombre: O'Brien");
  EXPECT_EQ(Replaced("'[N]' y '[N]'", "[N]", "d'a"), "'d''a' y 'd''a'");
}

TEST(ReplaceText, AtAndHashFormsJoinTheLines) {
  EXPECT_EQ(Replaced("[@N]", "[N]", "x<INTRO>y"), "x; y");
  EXPECT_EQ(Replaced("[#N]", "[N]", "x<INTRO>y"), "x<INTRO>y");
  EXPECT_EQ(Replaced("[N]", "[N]", "x<INTRO>y"), "x\r\ny");
  // Lines of the value that already hold line breaks are cut as well.
  EXPECT_EQ(Replaced("<[@N]>", "[N]", "a\r\nb<INTRO>c"), "<a; b; c>");
  // Once the plain form was replaced in a call, the other forms wait for the next one.
  EXPECT_EQ(Replaced("[N] [@N]", "[N]", "x<INTRO>y"), "x\r\ny [@N]");
  EXPECT_EQ(Replaced("[@N] [#N]", "[N]", "x"), "x [#N]");
  EXPECT_EQ(Replaced("[@n]", "[N]", "x", true), "x");
}

TEST(ReplaceText, MutuallyGrowingValuesStayBounded) {
  TemplateNames ph;
  ph.Add("[A]", "[A][B]");
  ph.Add("[B]", "[B][A]");
  std::string t = "[A]";
  ReplacePlaceholders(t, &ph, nullptr, false, false);
  EXPECT_NE(t.find('['), std::string::npos);
  EXPECT_LE(t.size(), size_t{64} << 20);
}

}  // namespace
}  // namespace pel
