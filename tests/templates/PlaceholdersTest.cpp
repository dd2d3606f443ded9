/*
 * Tests ReplacePlaceholders, which fills bracketed names from one TemplateNames table and then
 * applies plain text pairs from a second table, and TemplateLists::Build, which splits name/value
 * lists into those two tables. Each case starts from a fresh text and checks both the result and
 * the returned changed flag.
 */
#include <gtest/gtest.h>

#include <string>

#include "scripting/Templates.h"

namespace pel {
namespace {

// Entries go in the order given, which matters where the first entry of a name wins.
TemplateNames Names(std::initializer_list<std::pair<const char*, const char*>> entries) {
  TemplateNames n;
  for (const auto& [name, value] : entries) n.Add(name, value);
  return n;
}

// In numeric mode a value is written as a real: "2" becomes "2.0", "1.234,5" becomes "1234.5", "12
// kg" becomes "12.0", and empty or a lone minus becomes "0.0". Text with no number at its start,
// such as "abc" or "+5", goes in unchanged.
TEST(ReplacePlaceholders, NumericModeWritesValuesAsReals) {
  const struct {
    const char* value;
    const char* out;
  } cases[] = {
      {"1.5", "1.5*2"},   {"2", "2.0*2"},       {"", "0.0*2"},         {"   ", "0.0*2"},
      {"1,5", "1.5*2"},   {"-3", "-3.0*2"},     {"1.234,5", "1234.5*2"}, {"12 kg", "12.0*2"},
      {"1E20", "1.0E20*2"}, {"abc", "abc*2"},   {"+5", "+5*2"},        {"-", "0.0*2"},
      {" 7 ", "7.0*2"},
  };
  for (const auto& c : cases) {
    const TemplateNames ph = Names({{"[A]", c.value}});
    std::string t = "[A]*2";
    EXPECT_TRUE(ReplacePlaceholders(t, &ph, nullptr, true, false)) << c.value;
    EXPECT_EQ(t, c.out) << '"' << c.value << '"';
  }
  // Outside numeric mode the value goes in as it is.
  const TemplateNames ph = Names({{"[A]", "2"}});
  std::string t = "[A]*2";
  ReplacePlaceholders(t, &ph, nullptr, false, false);
  EXPECT_EQ(t, "2*2");
}

// The lookup ignores case, so both spellings in the text take the first entry's value.
TEST(ReplacePlaceholders, LooksNamesUpIgnoringCase) {
  const TemplateNames ph = Names({{"[Total]", "5"}, {"[TOTAL]", "6"}});
  std::string t = "[total] + [TOTAL]";
  EXPECT_TRUE(ReplacePlaceholders(t, &ph, nullptr, false, false));
  EXPECT_EQ(t, "5 + 5");  // the first entry of a name wins
}

TEST(ReplacePlaceholders, KeysAndTheirForms) {
  const struct {
    const char* text;
    const char* out;
  } cases[] = {
      {"[X[A]]", "[X1]"},                   // the innermost name
      {"[@N] / [#N]", "x; y / x<INTRO>y"},  // one line, or the markers kept
      {"[A][A] [B]", "11 [B]"},             // unknown names stay
      {"[S]", "[S]"},                       // a value equal to its own name is no value
      {"[]", "[]"},
      {"sin claves", "sin claves"},
      {"[A", "[A"},
  };
  // "[X[A]]" fills the innermost name and gives "[X1]", and "[S]", whose value equals its name, is
  // left as it is.
  const TemplateNames ph = Names({{"[A]", "1"}, {"[N]", "x<INTRO>y"}, {"[S]", "[S]"}});
  for (const auto& c : cases) {
    std::string t = c.text;
    ReplacePlaceholders(t, &ph, nullptr, false, false);
    EXPECT_EQ(t, c.out) << c.text;
  }
}

// Pairs run after placeholders, so "[A]" becomes "uno" and then "1". With no match, or with
// neither table given, nothing changes and the call returns false.
TEST(ReplacePlaceholders, PairsFollowThePlaceholders) {
  const TemplateNames ph = Names({{"[A]", "uno"}});
  const TemplateNames pairs = Names({{"uno", "1"}, {"dos", "2"}});
  std::string t = "[A] dos";
  EXPECT_TRUE(ReplacePlaceholders(t, &ph, &pairs, false, false));
  EXPECT_EQ(t, "1 2");
  std::string u = "nada";
  EXPECT_FALSE(ReplacePlaceholders(u, nullptr, &pairs, false, false));
  EXPECT_FALSE(ReplacePlaceholders(u, nullptr, nullptr, false, false));
}

TEST(ReplacePlaceholders, CircularValueRaises) {
  const TemplateNames ph = Names({{"[A]", "x[A]"}});
  std::string t = "[A]";
  EXPECT_THROW(ReplacePlaceholders(t, &ph, nullptr, false, false), ECircularReplacement);
}

// "[A]" and "[a]" count as one placeholder, and the later value "2" wins. "extra" has no value and
// is dropped, and the pairs are stored from last to first.
TEST(TemplateLists, LaterPairsWinAndPlaceholdersAreSplitOff) {
  const auto lists = TemplateLists::Build({"[A]", "ab", "[a]", "cd", "extra"}, {"1", "x", "2", "y"});
  ASSERT_EQ(lists.placeholders.Size(), 2u);
  EXPECT_EQ(lists.placeholders.Find("[A]")->second, "2");
  ASSERT_EQ(lists.pairs.Size(), 2u);
  EXPECT_EQ(lists.pairs.Name(0), "cd");  // walked from the last pair to the first
  EXPECT_EQ(lists.pairs.Name(1), "ab");
}

}  // namespace
}  // namespace pel
