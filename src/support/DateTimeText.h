#pragma once
// Dates and times written with the Delphi-style patterns of the user's locale ("dd/mm/yyyy",
// "h:nn:ss ampm"). The script library, the calculators' date values and the certificate
// descriptions all write through here, so a date reads the same wherever it is shown.
#include <string>
#include <string_view>

namespace pel {

// A calendar date and a time of day, already taken apart.
struct DateTimeParts {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int dayOfWeek = 1;  // 1 = Sunday ... 7 = Saturday
};

// The pattern's tokens: d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz t tt c am/pm a/p ampm / : and quoted text; anything else is copied. Names, the
// AM/PM texts and the separators come from CurrentLocale(). Windows-1252, as the pattern.
std::string FormatDateTimeParts(std::string_view pattern, const DateTimeParts& t);

}  // namespace pel
