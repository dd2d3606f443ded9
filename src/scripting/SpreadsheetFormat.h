#pragma once
// Cell number formats as spreadsheets display them: the format codes of workbooks
// ("#,##0.00", "0%", "dd/mm/yyyy hh:mm", "0.00E+00", "0.00;[Red]-0.00", "[h]:mm"...) and the
// built-in codes Office Open XML and BIFF files name by number.
//
// Texts in and out are UTF-8 except what comes from the user's locale (separators and
// day and month names are Windows-1252 bytes, which UTF-8 readers of the result take as
// such).
#include <string>
#include <string_view>

namespace pel {

// The code of a built-in number format (0 to 49); "General" for ids without one. Id 14,
// the short date, follows the user's short date format.
std::string BuiltinNumberFormat(int id);

// The value as `code` shows it. Dates and times are days since 1899-12-30 (`date1904`:
// days since 1904-01-01, as some workbooks count). "General" (or an empty code) shows up
// to 15 significant digits, switching to "1.5E+20" form for very large or small values.
std::string FormatCellNumber(double value, std::string_view code, bool date1904 = false);

// A text cell under `code`: its fourth section ("@" standing for the text) when it has
// one, else the text itself.
std::string FormatCellText(std::string_view text, std::string_view code);

// The "General" text of a number.
std::string GeneralNumber(double value);

}  // namespace pel
