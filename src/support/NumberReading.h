#pragma once
// Lenient reading of numbers typed by people: either decimal separator, thousands
// separators, a unit or comment after a space ("12,5 kg") and an "E" exponent. Used by
// the text templates and by the scripts' StrToFloat.
#include <optional>
#include <string_view>

namespace pel {

// Reads the number at the start of `text` (Windows-1252).
// - "," and "." both work as decimal separator; when both occur, the first one is the
//   thousands separator ("1.234,56" and "1,234.56" are 1234.56). A lone "," followed by
//   exactly three characters is taken as thousands separator ("1,234" is 1234, "1.234" is
//   1.234); two or more of the same separator are thousands separators.
// - Whatever follows the number ("12,5 kg") is ignored unless `strict`; a following
//   "E<exponent>" scales the number ("3E2" is 300). The exponent is read with the user's
//   decimal separator.
// - An empty or blank text reads 0; a lone "-" reads 0.
// Returns nothing when no number can be made of the text, when `strict` and anything but
// the number is left over, and when the result is not finite.
std::optional<double> ReadNumber(std::string_view text, bool strict = false);

// Whether the whole text, trimmed, is one number for ReadNumber (strict). An empty text
// counts as a number (it reads 0).
bool IsNumber(std::string_view text);

}  // namespace pel
