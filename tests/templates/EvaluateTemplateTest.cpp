#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestSupport.h"
#include "scripting/ScriptRunner.h"
#include "scripting/Templates.h"

namespace pel {
namespace {

// The text after evaluation against one placeholder [A] (and a dummy name so the lists
// are never empty).
std::string Eval(std::string text, std::vector<std::string> names = {"[DUMMY]"},
                 std::vector<std::string> values = {"0"}, bool ignoreCase = false) {
  EvaluateTemplate(text, names, values, ignoreCase);
  return text;
}

struct Case {
  const char* text;
  const char* out;
};

TEST(EvaluateTemplate, BlocksGiveNumbersAndTexts) {
  test::ScopedDecimalSeparator dot('.');
  const Case cases[] = {
      {"{2+3}", "5.00"},
      {"{2+3|0}", "5"},
      {"{2+3| 1 }", "5.0"},
      {"{7/2|0}", "4"},
      {"{Valor:= UpperCase('ab')|T}", "AB"},
      {"{UpperCase('ab')|T}", ""},  // text mode needs an assignment to Valor
      {"{Valor:= 4; Valor:= Valor*2}", "8.00"},
      {"Total: {1.5*2|1} cm", "Total: 3.0 cm"},
      {"{1+1}{2+2|0}", "2.004"},
      {"{-0.001}", "0.00"},
      {"{1+\r\n2|0}", "3"},  // line breaks inside a block do not count
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.out) << c.text;
}

// Number blocks round their decimal digits, not the binary value: halves go away from
// zero, and a value such as 2.675 (stored as 2.67499999...) rounds as written. The
// script's own Format writes the same text for the same value and digits.
TEST(EvaluateTemplate, NumberBlocksRoundHalvesAwayFromZeroLikeFormat) {
  test::ScopedDecimalSeparator dot('.');
  const struct {
    const char* value;
    int decimals;
    const char* out;
  } cases[] = {
      {"2.5", 0, "3"},        {"-2.5", 0, "-3"},     {"0.125", 2, "0.13"}, {"2.675", 2, "2.68"},
      {"1.005", 2, "1.01"},   {"-0.125", 2, "-0.13"}, {"0.5", 0, "1"},     {"1.45", 1, "1.5"},
      {"-0.004", 2, "0.00"},  {"999.995", 2, "1000.00"}, {"2.4999", 0, "2"}, {"1E20", 1, "100000000000000000000.0"},
  };
  for (const auto& c : cases) {
    const std::string d = std::to_string(c.decimals);
    EXPECT_EQ(Eval(std::string("{") + c.value + "|" + d + "}"), c.out) << c.value << " | " << d;
    EXPECT_EQ(test::RunUtility("Send(Format('%1.*f', [" + d + ", " + c.value + "]));").output, c.out)
        << "Format of " << c.value << " with " << d;
  }
}

TEST(EvaluateTemplate, NumbersUseTheUserDecimalSeparator) {
  {
    test::ScopedDecimalSeparator comma(',');
    EXPECT_EQ(Eval("{2+3}"), "5,00");
    EXPECT_EQ(Eval("{[A]*2|1}", {"[A]"}, {"1,5"}), "3,0");
  }
  {
    test::ScopedDecimalSeparator dot('.');
    EXPECT_EQ(Eval("{[A]*2|1}", {"[A]"}, {"1.5"}), "3.0");
  }
}

TEST(EvaluateTemplate, ExpressionResultsAlwaysUseAPoint) {
  test::ScopedDecimalSeparator comma(',');
  std::string t = "({[A]*2},{[A]+1|1})";
  EXPECT_TRUE(EvaluateExpressionTemplate(t, {"[A]"}, {"1,5"}, true));
  EXPECT_EQ(t, "(3.00,2.5)");
}

TEST(EvaluateTemplate, PlaceholdersInBlocksAreFilledAsReals) {
  test::ScopedDecimalSeparator dot('.');
  const Case cases[] = {
      {"{[A]*2|1}", "3.0"},          // [A] = 1.5
      {"{[B]/4}", "0.50"},           // [B] = 2 goes in as 2.0
      {"{[E]+1|0}", "1"},            // empty value is 0.0
      {"{10-[N]|0}", "12"},          // [N] = -2
      {"{[a]*2|1}", "3.0"},          // names ignore case
      {"{[A]+[Z]}", "{1.5+[Z]|2}"},  // [Z] unknown: partly filled, format normalised
      {"{[Z]+1}", "{[Z]+1|2}"},
      {"{[Z]|t}", "{[Z]|T}"},
      {"{[Z]|1.6}", "{[Z]|2}"},
      {"{[Z]|x}", "{[Z]|0}"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Eval(c.text, {"[A]", "[B]", "[E]", "[N]"}, {"1.5", "2", "", "-2"}), c.out) << c.text;
}

TEST(EvaluateTemplate, TextBlocksTakeQuotedValues) {
  // The value's quote is doubled inside the script literal, so the block still compiles.
  EXPECT_EQ(Eval("{Valor:= UpperCase('[N]')|T}", {"[N]"}, {"O'Brien"}), "O'BRIEN");
  EXPECT_EQ(Eval("{Valor:= '[N]'+'!'|texto}", {"[N]"}, {"hola"}), "hola!");
}

TEST(EvaluateTemplate, BrokenBlocksStayAsWritten) {
  test::ScopedDecimalSeparator dot('.');
  const Case cases[] = {
      {"{2+}", "{2+}"},                      // does not compile
      {"{1/0}", "{1/0}"},                    // fails at run time
      {"{Valor:= 'abc'}", "{Valor:= 'abc'}"},  // no number for a numeric block
      {"{{x} {1+1}", "{{x} {1+1}"},          // "{{" ends the scan
      {"{} {1+1}", "{} {1+1}"},              // too short a block ends it too
      {"} {1+1}", "} {1+1}"},
      {"{2+} {1+1}", "{2+} 2.00"},           // a failing block does not stop the scan
      {"sin bloques", "sin bloques"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(c.text), c.out) << c.text;
}

TEST(EvaluateTemplate, PairsAndPlaceholdersOutsideBlocks) {
  EXPECT_EQ(Eval("abab", {"ab"}, {"x"}), "xx");
  EXPECT_EQ(Eval("ABab", {"ab"}, {"x"}), "ABx");
  EXPECT_EQ(Eval("ABab", {"ab"}, {"x"}, true), "xx");
  EXPECT_EQ(Eval("[A] y [@N] y [#N]", {"[A]", "[N]"}, {"2", "x<INTRO>y"}), "2 y x; y y x<INTRO>y");
  // The later of two pairs of a name wins.
  EXPECT_EQ(Eval("[A]", {"[A]", "[A]"}, {"1", "2"}), "2");
}

// Values are data: a workbook cell, a line of a file or a signer's name that holds braces or
// brackets is shown as it is, never evaluated or filled in a later pass.
TEST(EvaluateTemplate, ValuesAreDataNeverCode) {
  test::ScopedDecimalSeparator dot('.');
  EXPECT_EQ(Eval("[A]", {"[A]", "[B]"}, {"{[B]*2|0}", "3"}), "{[B]*2|0}");
  EXPECT_EQ(Eval("total", {"total", "[T]"}, {"[T]", "9"}), "[T]");
  // Put into a block it is no code either: the block fails and stays as written.
  EXPECT_EQ(Eval("{[A]|T} [A]", {"[A]"}, {"{GrabaFichero('x.txt', 'y')}"}),
            "{{GrabaFichero('x.txt', 'y')}|T} {GrabaFichero('x.txt', 'y')}");
  // The text's own blocks and placeholders still work beside them.
  EXPECT_EQ(Eval("[A] {[B]*2|0} [B]", {"[A]", "[B]"}, {"[B]", "3"}), "[B] 6 3");
}

TEST(EvaluateTemplate, NothingHappensWithoutNames) {
  std::string t = "{2+3} [A]";
  EXPECT_FALSE(EvaluateTemplate(t, {}, {}, false));
  EXPECT_FALSE(EvaluateTemplate(t, {"[A]"}, {}, false));
  EXPECT_EQ(t, "{2+3} [A]");
  // Lists of different lengths use the pairs they have in common.
  EXPECT_TRUE(EvaluateTemplate(t, {"[A]", "[B]"}, {"1"}, false));
}

TEST(EvaluateTemplate, ReportsWhetherTheTextChanged) {
  std::string t = "[Z] {[Z]|2}";
  EXPECT_FALSE(EvaluateTemplate(t, {"[A]"}, {"1"}, false));
  t = "[S]";
  EXPECT_FALSE(EvaluateTemplate(t, {"[S]"}, {"[S]"}, false));
  t = "[A]";
  EXPECT_TRUE(EvaluateTemplate(t, {"[A]"}, {"1"}, false));
}

// A window's idle hook ends a block that never finishes, and the blocks after it do not
// start: the text stays as written.
TEST(EvaluateTemplate, AStopSeenFromTheIdleHookEndsTheBlockAndTheBlocksAfterIt) {
  bool stop = false;
  int idles = 0;
  ScriptSettings settings;
  settings.templateTimeout = 30;  // a failed stop must not hang the test
  settings.stopRequested = [&] { return stop; };
  settings.idle = [&] {
    if (++idles == 1000) stop = true;
  };
  std::string text = "{while True do ;|T} {1+1|0}";
  const TemplateLists lists = TemplateLists::Build({"[DUMMY]"}, {"0"});
  EXPECT_FALSE(EvaluateTemplate(text, lists, false, BlockNumbers::Point, settings));
  EXPECT_EQ(text, "{while True do ;|T} {1+1|0}");
  EXPECT_GE(idles, 1000);
}

TEST(EvaluateTemplate, CircularValuesRaise) {
  std::string t = "[A]";
  EXPECT_THROW(EvaluateTemplate(t, {"[A]"}, {"x[A]"}, false), ECircularReplacement);
}

TEST(EvaluateTemplate, SelfFeedingTextsEnd) {
  // Every pass doubles the text; the pass limit (or the size ceiling) ends it.
  std::string t = "x";
  EvaluateTemplate(t, {"x"}, {"xy"}, false);
  EXPECT_FALSE(t.empty());
  t = "[A]";
  EvaluateTemplate(t, {"[A]", "[B]"}, {"[A][B]", "[B][A]"}, false);
  EXPECT_NE(t.find('['), std::string::npos);
}

}  // namespace
}  // namespace pel
