#pragma once
// The user's locale for numbers and dates shown to people. The Qt layer fills it once at
// start-up from the process locale; core code only reads it, and tests set it explicitly.
#include <array>
#include <string>

namespace pel {

struct UserLocale {
  char decimalSeparator = '.';
  char thousandSeparator = ',';
  // Delphi-style patterns ("dd/mm/yyyy", "hh:nn:ss").
  std::string shortDateFormat = "dd/mm/yyyy";
  std::string longDateFormat = "dddd, d' de 'mmmm' de 'yyyy";
  std::string timeFormat = "hh:nn:ss";
  // What a pattern's "ampm" writes before and after noon, as the locale's clock shows them.
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  char dateSeparator = '/';
  char timeSeparator = ':';
  std::string currencySymbol = "\x80";  // Windows-1252 euro sign
  // Windows-1252 names, January first / Sunday first.
  std::array<std::string, 12> shortMonthNames{"ene", "feb", "mar", "abr", "may", "jun",
                                              "jul", "ago", "sep", "oct", "nov", "dic"};
  std::array<std::string, 12> longMonthNames{"enero", "febrero", "marzo", "abril", "mayo", "junio",
                                             "julio", "agosto", "septiembre", "octubre",
                                             "noviembre", "diciembre"};
  std::array<std::string, 7> shortDayNames{"dom", "lun", "mar", "mi\xe9", "jue", "vie", "s\xe1" "b"};
  std::array<std::string, 7> longDayNames{"domingo", "lunes", "martes", "mi\xe9rcoles", "jueves",
                                          "viernes", "s\xe1" "bado"};
};

const UserLocale& CurrentLocale();
void SetCurrentLocale(const UserLocale& locale);

}  // namespace pel
