#pragma once
// Number handling shared by the file format, templates and scripts. Nothing here depends
// on the process locale: callers pass the separator they mean.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pel {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). Values outside the
// 64-bit range saturate; NaN gives 0.
int64_t RoundHalfEven(double value);
// The same, saturated to the 32-bit range (the integer fields of the file format).
int32_t RoundHalfEven32(double value);

// The file format's real-number text: at most 15 significant digits, "." as separator,
// plain notation when the value has at most 15 integer digits and magnitude >= 0.00001,
// otherwise "1.5E-7" style; exact zero is "0". NaN and infinities, which the format cannot
// hold, are written as "0".
std::string FloatToText(double value);

// Strict decimal reading: optional blanks, optional sign, digits with at most one
// `decimalSeparator`, optional exponent ("E"/"e", sign, digits), optional blanks. Nothing
// else is accepted. Returns false (and leaves `out` alone) when the text does not parse.
bool ParseDecimal(std::string_view text, char decimalSeparator, double& out);

// Strict integer reading: an optional sign and decimal digits, nothing else (no blanks:
// callers trim what their format allows). Nothing when the text does not read or the value
// leaves the 64-bit range.
std::optional<int64_t> ParseStrictInteger(std::string_view text);
// The one message for a file value that should be an integer and is not:
// "'" text "' no es un valor entero válido" (UTF-8; `cp1252Text` is document text).
std::string NotAnIntegerMessage(std::string_view cp1252Text);

// Exchanges "." and "," wherever one stands between two digits ("1.234,5" -> "1,234.5"):
// the decimal separators of a text written for the other convention.
std::string SwapDecimalMarks(std::string_view text);

// Trims blanks (space, tab and control characters) at both ends.
std::string_view TrimBlanks(std::string_view s);

}  // namespace pel
