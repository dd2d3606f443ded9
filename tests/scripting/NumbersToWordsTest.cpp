// Amounts in words as receipts print them, spacing included: documents already printed
// carry the double spaces, so they must stay exactly.
#include <gtest/gtest.h>

#include <limits>

#include "scripting/NumbersToWords.h"

namespace pel {
namespace {

struct AmountCase {
  double amount;
  const char* spanish;
  const char* catalan;
};

TEST(scripting_Words, EurosInSpanishAndCatalan) {
  const AmountCase cases[] = {
      {123.45, "CIENTO VEINTITRES EUROS CON CUARENTA Y CINCO CENTIMOS",
       "CENT VINT-I-TRES EUROS AMB QUARANTA-CINC CENTIMS"},
      {1, "UN EUROS", "UN EUROS"},
      {21, "VEINTIUN EUROS", "VINT-I-UN EUROS"},
      {31, "TREINTA Y UN EUROS", "TRENTA-UN EUROS"},
      {100, "CIEN EUROS", "CENT EUROS"},
      {101, "CIENTO UN EUROS", "CENT UN EUROS"},
      {1000, "MIL EUROS", "MIL EUROS"},
      {2000, "DOS MIL EUROS", "DOS MIL EUROS"},
      {1000000, "UN MILLON EUROS", "UN MILLON EUROS"},
      // An empty group word between the separating space and the scale.
      {1001000, "UN MILLON  MIL EUROS", "UN MILLON  MIL EUROS"},
      // The hundreds word ends with a space and the scale begins with one.
      {200000, "DOSCIENTOS  MIL EUROS", "DOS-CENTS  MIL EUROS"},
      {0.5, "CERO EUROS CON CINCUENTA CENTIMOS", "ZERO EUROS AMB CINQUANTA CENTIMS"},
      {0, "CERO EUROS", "ZERO EUROS"},
      {-5, "MENOS CINCO EUROS", "MENYS CINC EUROS"},
      // Cents round halves to even: twelve, not thirteen.
      {0.125, "CERO EUROS CON DOCE CENTIMOS", "ZERO EUROS AMB DOTZE CENTIMS"},
      {16.99, "DIECISEIS EUROS CON NOVENTA Y NUEVE CENTIMOS", "SETZE EUROS AMB NOURANTA-NOU CENTIMS"},
      {2500000, "DOS MILLONES QUINIENTOS  MIL EUROS", "DOS MILLONS CINC-CENTS  MIL EUROS"},
      {1000000000, "MIL  MILLONES EUROS", "MIL  MILLONS EUROS"},
      {2147483647, "DOS MIL CIENTO CUARENTA Y SIETE MILLONES CUATROCIENTOS OCHENTA Y TRES MIL SEISCIENTOS CUARENTA Y SIETE EUROS",
       "DOS MIL CENT QUARANTA-SET MILLONS QUATRE-CENTS VUITANTA-TRES MIL SIS-CENTS QUARANTA-SET EUROS"},
  };
  for (const AmountCase& c : cases) {
    EXPECT_EQ(AmountToWordsEs("Euros", c.amount), c.spanish) << c.amount;
    EXPECT_EQ(AmountToWordsCa("Euros", c.amount), c.catalan) << c.amount;
  }
}

TEST(scripting_Words, CurrencyBeginningWithPIsFeminine) {
  EXPECT_EQ(AmountToWordsEs("Pesetas", 1), "UNA PESETAS");
  EXPECT_EQ(AmountToWordsEs("Pesetas", 200), "DOSCIENTAS PESETAS");
  EXPECT_EQ(AmountToWordsEs("pesetas", 221), "DOSCIENTAS VEINTIUN PESETAS");
  EXPECT_EQ(AmountToWordsEs("Pesetas", 231000), "DOSCIENTAS TREINTA Y UNA MIL PESETAS");
  // Millions are masculine whatever the currency.
  EXPECT_EQ(AmountToWordsEs("Pesetas", 1000000), "UN MILLON PESETAS");
  // Cents are always written in the neutral form.
  EXPECT_EQ(AmountToWordsEs("Pesetas", 0.01), "CERO PESETAS CON UN CENTIMOS");
}

TEST(scripting_Words, NumbersAndGroupsInEveryGender) {
  EXPECT_EQ(NumberToWordsEs(1, WordGender::Neutral), "un");
  EXPECT_EQ(NumberToWordsEs(1, WordGender::Masculine), "uno");
  EXPECT_EQ(NumberToWordsEs(1, WordGender::Feminine), "una");
  EXPECT_EQ(NumberToWordsEs(41, WordGender::Masculine), "cuarenta y uno");
  EXPECT_EQ(NumberToWordsEs(500, WordGender::Feminine), "quinientas");
  EXPECT_EQ(NumberToWordsCa(1, WordGender::Feminine), "una");
  EXPECT_EQ(NumberToWordsCa(1, WordGender::Masculine), "un");
  EXPECT_EQ(NumberToWordsCa(300, WordGender::Feminine), "tres-centes");
  EXPECT_EQ(NumberToWordsCa(0, WordGender::Neutral), "zero");
  // Only an empty "mil" group is left out; an empty millions group keeps its scale word
  // (amounts never get this far: they stop at 32 bits).
  EXPECT_EQ(NumberToWordsEs(1000000000000ull, WordGender::Neutral), "un billon  millones");

  EXPECT_EQ(GroupToWordsEs(0, WordGender::Neutral, 1), "");
  EXPECT_EQ(GroupToWordsEs(1, WordGender::Neutral, 2), "");  // "mil", not "un mil"
  EXPECT_EQ(GroupToWordsEs(1, WordGender::Neutral, 3), "un");
  EXPECT_EQ(GroupToWordsEs(200, WordGender::Neutral, 1), "doscientos ");
  EXPECT_EQ(GroupToWordsEs(115, WordGender::Neutral, 1), "ciento quince");
  EXPECT_EQ(GroupToWordsCa(100, WordGender::Neutral, 1), "cent");
  EXPECT_EQ(GroupToWordsCa(999, WordGender::Neutral, 1), "nou-cents nouranta-nou");
}

TEST(scripting_Words, AmountsBeyondThirtyTwoBitsFail) {
  EXPECT_THROW(AmountToWordsEs("Euros", 2147483648.0), EAmountTooLarge);
  EXPECT_THROW(AmountToWordsCa("Euros", -3e12), EAmountTooLarge);
  EXPECT_THROW(AmountToWordsEs("Euros", std::numeric_limits<double>::quiet_NaN()), EAmountTooLarge);
  EXPECT_NO_THROW(AmountToWordsEs("Euros", -2147483647.5));
}

}  // namespace
}  // namespace pel
