/*
 * Spells whole numbers and money amounts in Spanish or Catalan, driven by one table of word pieces
 * per language. AmountWords splits an amount into its whole part and rounded cents and hands each
 * to NumberWords. NumberWords cuts the number into groups of three digits and writes them from the
 * highest down, each through GroupWords followed by its scale word; the amount is then
 * upper-cased. Gender only changes the words in the three lowest groups. The public functions pick
 * the table and, for Spanish amounts, the gender from the currency's first letter.
 */
#include "scripting/NumbersToWords.h"

#include <cmath>
#include <cstdint>

#include "support/Encoding.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// Every word exactly as printed documents have it (no accents).
struct Language {
  // Numbers up to 29 are single words in both languages, so they are looked up whole; index 1 is
  // the form used before a noun.
  const char* units[30];         // 1..29 (index 0 unused)
  // Read only for a tens digit above 2; 10 to 29 come from units.
  const char* tens[10];          // 3..9
  const char* hundredsM[10];     // 1..9, each ending with a space
  const char* hundredsF[10];
  // Even positions repeat " mil", so position 4 reads as thousands of millions.
  const char* scales[8];         // by position 1..7, each beginning with a space
  const char* zero;
  const char* hundred;           // exactly 100
  const char* tensJoin;          // between tens and units
  // " millones" loses "es" to give " millon"; Catalan's " millons" loses "s".
  const char* scaleSingularEnd;  // a scale with this ending loses it for a group of 1
  const char* oneMasculine;      // U(1) standing alone (gender M)
  const char* oneFeminine;       // U(1) feminine
  const char* with;              // between the amount and the cents
  const char* cents;
  const char* minus;
};

const Language kSpanish = {
    {"", "un", "dos", "tres", "cuatro", "cinco", "seis", "siete", "ocho", "nueve", "diez",
     "once", "doce", "trece", "catorce", "quince", "dieciseis", "diecisiete", "dieciocho",
     "diecinueve", "veinte", "veintiun", "veintidos", "veintitres", "veinticuatro",
     "veinticinco", "veintiseis", "veintisiete", "veintiocho", "veintinueve"},
    {"", "", "", "treinta", "cuarenta", "cincuenta", "sesenta", "setenta", "ochenta", "noventa"},
    {"", "ciento ", "doscientos ", "trescientos ", "cuatrocientos ", "quinientos ",
     "seiscientos ", "setecientos ", "ochocientos ", "novecientos "},
    {"", "ciento ", "doscientas ", "trescientas ", "cuatrocientas ", "quinientas ",
     "seiscientas ", "setecientas ", "ochocientas ", "novecientas "},
    {"", "", " mil", " millones", " mil", " billones", " mil", " trillones"},
    "cero",
    "cien",
    " y ",
    "es",
    "uno",
    "una",
    " con ",
    " centimos",
    "menos ",
};

// Catalan has no separate standing-alone masculine one for amounts: "un" stays.
const Language kCatalan = {
    {"", "un", "dos", "tres", "quatre", "cinc", "sis", "set", "vuit", "nou", "deu", "onze",
     "dotze", "tretze", "catorce", "quinze", "setze", "diset", "divuit", "dinou", "vint",
     "vint-i-un", "vint-i-dos", "vint-i-tres", "vint-i-quatre", "vint-i-cinc", "vint-i-sis",
     "vint-i-set", "vint-i-vuit", "vint-i-nou"},
    {"", "", "", "trenta", "quaranta", "cinquanta", "seixanta", "setanta", "vuitanta", "nouranta"},
    {"", "cent ", "dos-cents ", "tres-cents ", "quatre-cents ", "cinc-cents ", "sis-cents ",
     "set-cents ", "vuit-cents ", "nou-cents "},
    {"", "cent ", "dos-centes ", "tres-centes ", "quatre-centes ", "cinc-centes ", "sis-centes ",
     "set-centes ", "vuit-centes ", "nou-centes "},
    {"", "", " mil", " millons", " mil", " billons", " mil", " trillons"},
    "zero",
    "cent",
    "-",
    "s",
    "un",
    "una",
    " amb ",
    " centims",
    "menys ",
};

// Appends the words of one group (1 to 999; anything else adds nothing). Gender counts only at
// positions 1 to 3. Example, 345 in Spanish, neutral: h=3 gives "trescientos ", t=4 gives
// "cuarenta", u=5 adds " y cinco", making "trescientos cuarenta y cinco".
void GroupWords(const Language& lang, int group, WordGender gender, int position, std::string& out) {
  if (group <= 0 || group > 999) return;
  const bool near = position <= 3;
  const char* one = lang.units[1];
  if (near && gender == WordGender::Feminine) one = lang.oneFeminine;
  else if (near && gender == WordGender::Masculine) one = lang.oneMasculine;
  // A lone 1 at positions 2, 4 and 6 writes nothing, because the following " mil" stands alone. At
  // 3, 5 and 7 it writes the literal "un", as in "un millon".
  if (group == 1) {
    if (position == 1) out += one;
    else if (position != 2 && position != 4 && position != 6) out += "un";
    return;
  }
  // Exactly 100 has its own word; 101 to 199 use hundreds[1], "ciento ".
  if (group == 100) {
    out += lang.hundred;
    return;
  }
  const int h = group / 100, t = group / 10 % 10, u = group % 10, tu = group % 100;
  const char* const* hundreds = gender == WordGender::Feminine && near ? lang.hundredsF : lang.hundredsM;
  if (h != 0) out += hundreds[h];
  // A units digit of 1 takes the gendered one: 31 masculine gives "treinta y uno", neutral
  // "treinta y un". With a tens digit of 0 to 2, the last two digits are one word: 21 gives
  // units[21].
  if (t > 2) {
    out += lang.tens[t];
    if (u != 0) {
      out += lang.tensJoin;
      out += u == 1 ? one : lang.units[u];
    }
  } else if (tu != 0) {
    out += tu == 1 ? one : lang.units[tu];
  }
}

// Example, 1001000 in Spanish: the groups are [0, 1, 1]. Position 3 with value 1 trims " millones"
// to " millon" and writes " un millon". Position 2 with value 1 writes " " and " mil". Position 1
// with value 0 writes a lone " ". After trimming, the result is "un millon  mil", with the two
// spaces the header keeps.
std::string NumberWords(const Language& lang, uint64_t n, WordGender gender) {
  if (n == 0) return lang.zero;
  int groups[8];
  int g = 0;
  // A uint64_t has at most 20 digits, which is 7 groups, so 8 slots are enough.
  for (uint64_t rest = n; rest != 0 && g < 8; rest /= 1000) groups[g++] = static_cast<int>(rest % 1000);
  std::string text;
  text.reserve(64);
  const size_t endLen = std::char_traits<char>::length(lang.scaleSingularEnd);
  for (int k = g - 1; k >= 0; --k) {
    const int p = k + 1;
    const int value = groups[k];
    std::string_view scale = lang.scales[p < 8 ? p : 7];
    if (value == 1 && scale.size() >= endLen && scale.substr(scale.size() - endLen) == lang.scaleSingularEnd)
      scale.remove_suffix(endLen);
    // Only a zero group under " mil" is skipped. 1000000000 gives "mil millones", because the zero
    // millions group still writes its scale.
    if (value == 0 && scale == " mil") continue;
    text += ' ';
    GroupWords(lang, value, gender, p, text);
    text += scale;
  }
  // Trimming drops the leading blank and the one left by an empty units group; blanks inside the
  // text stay.
  const std::string_view trimmed = TrimBlanks(text);
  return std::string(trimmed);
}

// Words are built from the absolute value, and the minus word is put in front at the end. Example,
// 3.25 in euros: whole 3, cents round(25) = 25, giving "tres EUROS con veinticinco centimos"
// before upper-casing.
std::string AmountWords(const Language& lang, WordGender gender, std::string_view currency, double x) {
  const double a = std::fabs(x);
  if (!std::isfinite(a)) throw EAmountTooLarge();
  const double whole = std::floor(a);
  if (whole > 2147483647.0) throw EAmountTooLarge();
  const auto n = static_cast<uint64_t>(whole);
  std::string text = NumberWords(lang, n, gender);
  text += ' ';
  text += currency;
  const int64_t c = RoundHalfEven((a - whole) * 100);
  if (c != 0) {
    text += lang.with;
    // Cents are spelled with the neutral gender whatever the currency.
    text += NumberWords(lang, static_cast<uint64_t>(c), WordGender::Neutral);
    text += lang.cents;
  }
  if (x < 0) text.insert(0, lang.minus);
  // The currency is already upper-case; this upper-cases the words and the minus.
  return UpperCaseCp1252(text);
}

}  // namespace

const char* EAmountTooLarge::what() const noexcept {
  return "Importe demasiado grande para escribirlo en letras";
}

std::string AmountToWordsEs(std::string_view currency, double amount) {
  const std::string upper = UpperCaseCp1252(currency);
  // The currency is upper-cased first, so both "pesetas" and "Pts" start with 'P': 200 gives
  // "DOSCIENTAS PESETAS", while 1 euro gives "UN EURO".
  const WordGender gender = !upper.empty() && upper[0] == 'P' ? WordGender::Feminine : WordGender::Neutral;
  return AmountWords(kSpanish, gender, upper, amount);
}

std::string AmountToWordsCa(std::string_view currency, double amount) {
  // Catalan's masculine one is "un", so a masculine 1 still reads "UN".
  return AmountWords(kCatalan, WordGender::Masculine, UpperCaseCp1252(currency), amount);
}

std::string NumberToWordsEs(uint64_t n, WordGender gender) { return NumberWords(kSpanish, n, gender); }
std::string NumberToWordsCa(uint64_t n, WordGender gender) { return NumberWords(kCatalan, n, gender); }

// Returns an empty string for groups outside 1 to 999.
std::string GroupToWordsEs(int group, WordGender gender, int position) {
  std::string out;
  GroupWords(kSpanish, group, gender, position, out);
  return out;
}
std::string GroupToWordsCa(int group, WordGender gender, int position) {
  std::string out;
  GroupWords(kCatalan, group, gender, position, out);
  return out;
}

}  // namespace pel
