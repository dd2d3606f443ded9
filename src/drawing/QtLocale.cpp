#include "drawing/QtLocale.h"

#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel {
namespace {

// Qt's date patterns ("dd/MM/yyyy", "HH:mm:ss") to the Delphi-style ones scripts and
// templates expect ("dd/mm/yyyy", "hh:nn:ss").
std::string ToDelphiPattern(const QString& qt) {
  std::string out;
  for (int i = 0; i < qt.size(); ++i) {
    const QChar c = qt[i];
    if (c == 'M') out += 'm';
    else if (c == 'm') out += 'n';
    else if (c == 'H') out += 'h';
    else if (c == 'a' || c == 'A' || c == 'p' || c == 't') continue;
    else out += Utf8ToCp1252(QString(c).toStdString());
  }
  return out;
}

char OneByte(const QString& s, char fallback) {
  const std::string b = Utf8ToCp1252(s.toStdString());
  return b.size() == 1 ? b[0] : fallback;
}

}  // namespace

void LoadUserLocaleFrom(const QLocale& locale) {
  UserLocale l;
  l.decimalSeparator = OneByte(locale.decimalPoint(), '.');
  l.thousandSeparator = OneByte(locale.groupSeparator(), l.decimalSeparator == ',' ? '.' : ',');
  l.shortDateFormat = ToDelphiPattern(locale.dateFormat(QLocale::ShortFormat));
  l.longDateFormat = ToDelphiPattern(locale.dateFormat(QLocale::LongFormat));
  l.timeFormat = ToDelphiPattern(locale.timeFormat(QLocale::LongFormat));
  for (const char c : l.shortDateFormat)
    if (c != 'd' && c != 'm' && c != 'y') { l.dateSeparator = c; break; }
  for (const char c : l.timeFormat)
    if (c != 'h' && c != 'n' && c != 's') { l.timeSeparator = c; break; }
  l.currencySymbol = Utf8ToCp1252(locale.currencySymbol().toStdString());
  for (int m = 0; m < 12; ++m) {
    l.shortMonthNames[m] = Utf8ToCp1252(locale.monthName(m + 1, QLocale::ShortFormat).toStdString());
    l.longMonthNames[m] = Utf8ToCp1252(locale.monthName(m + 1, QLocale::LongFormat).toStdString());
  }
  for (int d = 0; d < 7; ++d) {
    const int qtDay = d == 0 ? 7 : d;  // Qt counts Monday as 1, Sunday as 7
    l.shortDayNames[d] = Utf8ToCp1252(locale.dayName(qtDay, QLocale::ShortFormat).toStdString());
    l.longDayNames[d] = Utf8ToCp1252(locale.dayName(qtDay, QLocale::LongFormat).toStdString());
  }
  SetCurrentLocale(l);
}

void LoadUserLocaleFromSystem() { LoadUserLocaleFrom(QLocale::system()); }

}  // namespace pel
