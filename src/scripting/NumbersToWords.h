#pragma once
// Amounts of money in words, in Spanish and in Catalan, as printed on receipts and
// invoices: "CIENTO VEINTITRES EUROS CON CUARENTA Y CINCO CENTIMOS".
//
// The spacing is part of the result: "UN MILLON  MIL EUROS" and "DOSCIENTOS  MIL EUROS"
// carry two spaces, and printed documents already rely on them, so they are kept.
// Texts are plain ASCII (no accents are written), valid Windows-1252.
#include <cstdint>
#include <string>
#include <string_view>

namespace pel {

// Gender of a number word: 'N' the form before a noun ("un"), 'M' masculine standing alone
// ("uno"), 'F' feminine ("una").
enum class WordGender : char { Neutral = 'N', Masculine = 'M', Feminine = 'F' };

// Raised when the integer part of an amount does not fit a signed 32-bit integer (or the
// amount is not a finite number). The text (UTF-8) is the one a script run ends with.
class EAmountTooLarge : public std::exception {
 public:
  const char* what() const noexcept override;
};

// The amount in capitals: words of the integer part, a space, the upper-cased currency,
// then " CON <cents> CENTIMOS" when the cents (rounded, halves to even) are not zero;
// "MENOS " in front of negative amounts. A currency beginning with "P" (pesetas) takes
// the feminine forms. Throws EAmountTooLarge.
std::string AmountToWordsEs(std::string_view currency, double amount);
// The same in Catalan (" AMB ", " CENTIMS", "MENYS "), always masculine.
std::string AmountToWordsCa(std::string_view currency, double amount);

// A non-negative integer in lower-case words ("cero" / "zero" for 0).
std::string NumberToWordsEs(uint64_t n, WordGender gender);
std::string NumberToWordsCa(uint64_t n, WordGender gender);

// One group of three digits (0 to 999) in words, at `position` (1 units, 2 thousands,
// 3 millions...): "" for 0, "" for a lone 1 in the thousands positions ("mil", not
// "un mil"). Hundreds end with a space ("doscientos ").
std::string GroupToWordsEs(int group, WordGender gender, int position);
std::string GroupToWordsCa(int group, WordGender gender, int position);

}  // namespace pel
