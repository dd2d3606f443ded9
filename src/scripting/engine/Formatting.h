#pragma once
// Internal: the number, date and Format texts of the standard library, with the meanings a
// Delphi programmer expects. Separators come from the user's locale (support/UserLocale).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "scripting/engine/ScriptEngine.h"

namespace pel::script {

constexpr int kMaxFixedDecimals = 18;

// Fixed notation as Format's "%.*f": the 15 significant digits a double holds, rounded in
// decimal to `decimals` digits (0 to 18, clamped), halves away from zero, so that 2.675
// gives "2.68" and -2.5 with no decimals "-3"; no "-" on a value that rounds to zero.
// Thousands are grouped when `thousandSeparator` is not 0. The templates' number blocks
// and the script library share it, so both write a number alike.
std::string FormatFixed(double v, int decimals, char decimalSeparator, char thousandSeparator = 0);
// FloatToStr: up to 15 significant digits, the locale's decimal separator.
std::string FloatToStrLocale(double v);
// FloatToStrF: format 0 general, 1 exponent, 2 fixed, 3 number (thousands), 4 currency.
std::string FloatToStrF(double v, int format, int precision, int digits);
// Format('%d-%s-%.2f', [...]): specifiers d u s f n e g x m with [index:][-][width][.prec],
// "*" taking width or precision from the arguments, "%%" a percent sign. Throws
// ScriptError for a specifier without an argument or an argument of the wrong kind.
std::string FormatText(std::string_view format, std::span<const Value> args);

// Dates are days since 1899-12-30; the fraction is the time of day.
bool TryEncodeDate(int64_t year, int64_t month, int64_t day, double& out);
bool TryEncodeTime(int64_t hour, int64_t minute, int64_t second, int64_t ms, double& out);
void DecodeDate(double date, int& year, int& month, int& day);
void DecodeTime(double date, int& hour, int& minute, int& second, int& ms);
bool IsLeapYear(int64_t year);
// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(double date);
double NowAsDate();
// FormatDateTime: a date in the Delphi-style patterns of support/DateTimeText.
std::string FormatDateTime(std::string_view format, double date);

}  // namespace pel::script
