#include "drawing/QtLocale.h"

#include <algorithm>
#include <vector>

#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel {
namespace {

// One piece of a Qt date or time pattern: a field in its Delphi-style spelling, a field
// that has no Delphi-style counterpart (the time zone), or literal text.
struct PatternPiece {
  enum Kind { Field, Dropped, Literal } kind;
  QString text;
};

// Qt 6 pattern letters: d M y h H m s z AP/ap (A, a) t; text in single quotes, '' a quote.
std::vector<PatternPiece> SplitQtPattern(const QString& qt) {
  std::vector<PatternPiece> pieces;
  auto literal = [&pieces](const QString& text) {
    if (text.isEmpty()) return;
    if (!pieces.empty() && pieces.back().kind == PatternPiece::Literal) pieces.back().text += text;
    else pieces.push_back({PatternPiece::Literal, text});
  };
  int i = 0;
  while (i < qt.size()) {
    const QChar c = qt[i];
    if (c == '\'') {
      if (i + 1 < qt.size() && qt[i + 1] == '\'') {
        literal(QStringLiteral("'"));
        i += 2;
        continue;
      }
      QString text;
      ++i;
      while (i < qt.size()) {
        if (qt[i] == '\'') {
          if (i + 1 < qt.size() && qt[i + 1] == '\'') {
            text += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        text += qt[i++];
      }
      literal(text);
      continue;
    }
    int run = 1;
    while (i + run < qt.size() && qt[i + run] == c) ++run;
    const char l = c.toLatin1();
    QString field;
    switch (l) {
      case 'd': field = QString(std::min(run, 4), 'd'); break;
      case 'M': field = QString(std::min(run, 4), 'm'); break;
      case 'y': field = run <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"); break;
      // Delphi's "h" follows the clock the pattern asks for with its AM/PM marker.
      case 'h':
      case 'H': field = QString(std::min(run, 2), 'h'); break;
      case 'm': field = QString(std::min(run, 2), 'n'); break;
      case 's': field = QString(std::min(run, 2), 's'); break;
      case 'z': field = run >= 3 ? QStringLiteral("zzz") : QStringLiteral("z"); break;
      case 'A':
      case 'a':
        // "AP" or "A" (and "ap" or "a"): the locale's before/after noon text.
        pieces.push_back({PatternPiece::Field, QStringLiteral("ampm")});
        i += 1;
        if (i < qt.size() && (qt[i] == 'P' || qt[i] == 'p')) ++i;
        continue;
      case 't':
        pieces.push_back({PatternPiece::Dropped, {}});
        i += run;
        continue;
      default: break;
    }
    if (field.isEmpty()) literal(QString(run, c));
    else pieces.push_back({PatternPiece::Field, field});
    i += run;
  }
  return pieces;
}

bool IsSpace(QChar c) { return c.isSpace() || c == QChar(0x00A0) || c == QChar(0x202F); }
// What may stand between a field and a neighbour that goes away with it.
bool IsSeparator(QChar c) { return IsSpace(c) || c == ',' || c == ';' || c == '-'; }

// Takes a dropped field out with what only served it: the brackets around it ("(t)"), and
// at either end of the pattern the blanks and separators that led to it, so that no empty
// "()" or stray blank is left where the field stood.
void RemoveDropped(std::vector<PatternPiece>& pieces) {
  for (size_t i = 0; i < pieces.size();) {
    if (pieces[i].kind != PatternPiece::Dropped) {
      ++i;
      continue;
    }
    QString before = i > 0 && pieces[i - 1].kind == PatternPiece::Literal ? pieces[i - 1].text : QString();
    QString after = i + 1 < pieces.size() && pieces[i + 1].kind == PatternPiece::Literal ? pieces[i + 1].text
                                                                                        : QString();
    const size_t first = before.isNull() ? i : i - 1;
    const size_t last = after.isNull() ? i : i + 1;
    static const QString opening = QStringLiteral("([{"), closing = QStringLiteral(")]}");
    int open = static_cast<int>(before.size()) - 1, close = 0;
    while (open >= 0 && IsSpace(before[open])) --open;
    while (close < after.size() && IsSpace(after[close])) ++close;
    if (open >= 0 && close < after.size() && opening.indexOf(before[open]) >= 0 &&
        opening.indexOf(before[open]) == closing.indexOf(after[close])) {
      before.truncate(open);
      after.remove(0, close + 1);
    }
    bool fieldBefore = false, fieldAfter = false;
    for (size_t j = 0; j < first; ++j) fieldBefore |= pieces[j].kind == PatternPiece::Field;
    for (size_t j = last + 1; j < pieces.size(); ++j) fieldAfter |= pieces[j].kind == PatternPiece::Field;
    if (!fieldAfter) {
      while (!after.isEmpty() && IsSeparator(after.back())) after.chop(1);
      while (!before.isEmpty() && IsSeparator(before.back())) before.chop(1);
    }
    if (!fieldBefore) {
      while (!before.isEmpty() && IsSeparator(before.front())) before.remove(0, 1);
      while (!after.isEmpty() && IsSeparator(after.front())) after.remove(0, 1);
    }
    if (fieldBefore && fieldAfter && !before.isEmpty() && !after.isEmpty() && IsSpace(before.back()) &&
        IsSpace(after.front()))
      before.chop(1);
    const QString joined = before + after;
    pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                 pieces.begin() + static_cast<std::ptrdiff_t>(last) + 1);
    if (!joined.isEmpty()) {
      pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(first), {PatternPiece::Literal, joined});
      i = first + 1;
    } else {
      i = first;
    }
  }
}

// Literal text of a Qt pattern in a Delphi-style one: letters are quoted, since many of
// them are fields there ("n", "t", "c", "z"...); the date and time separators stay bare, as
// the locale's separators are read from these very patterns.
std::string DelphiLiteral(const QString& text) {
  std::string out;
  QString quoted;
  auto flush = [&]() {
    if (quoted.isEmpty()) return;
    const char quote = quoted.contains('\'') ? '"' : '\'';
    out += quote;
    out += Utf8ToCp1252(quoted.toStdString());
    out += quote;
    quoted.clear();
  };
  for (const QChar c : text) {
    if (c.isLetter() || c == '\'' || c == '"') {
      quoted += c;
    } else {
      flush();
      out += Utf8ToCp1252(QString(c).toStdString());
    }
  }
  flush();
  return out;
}

// Qt's date and time patterns ("dd/MM/yyyy", "h:mm:ss AP t") to the Delphi-style ones
// scripts and templates expect ("dd/mm/yyyy", "h:nn:ss ampm"). The time zone has no
// Delphi-style field: it goes, and so do the brackets and separators that only served it.
std::string ToDelphiPattern(const QString& qt) {
  std::vector<PatternPiece> pieces = SplitQtPattern(qt);
  RemoveDropped(pieces);
  std::string out;
  for (const PatternPiece& p : pieces)
    out += p.kind == PatternPiece::Literal ? DelphiLiteral(p.text) : p.text.toStdString();
  return out;
}

// The before/after noon text as the locale's long time format shows it: Qt's "AP" writes
// it in capitals, "ap" in small letters, either spelling as the locale has it otherwise.
QString NoonText(const QLocale& locale, const QString& text) {
  const QString pattern = locale.timeFormat(QLocale::LongFormat);
  bool inQuote = false;
  for (int i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\'') inQuote = !inQuote;
    if (inQuote) continue;
    if (pattern[i] == 'A') return i + 1 < pattern.size() && pattern[i + 1] == 'p' ? text : text.toUpper();
    if (pattern[i] == 'a') return i + 1 < pattern.size() && pattern[i + 1] == 'P' ? text : text.toLower();
  }
  return text;
}

char OneByte(const QString& s, char fallback) {
  const std::string b = Utf8ToCp1252(s.toStdString());
  return b.size() == 1 ? b[0] : fallback;
}

// The first character of a Delphi-style pattern that is neither a field letter, a blank
// nor quoted text: the separator the locale writes between its numbers.
char FirstSeparator(const std::string& pattern, char fallback) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '\'' || c == '"') {
      const size_t end = pattern.find(c, i + 1);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (c == ' ' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) continue;
    return c;
  }
  return fallback;
}

}  // namespace

void LoadUserLocaleFrom(const QLocale& locale) {
  UserLocale l;
  l.decimalSeparator = OneByte(locale.decimalPoint(), '.');
  l.thousandSeparator = OneByte(locale.groupSeparator(), l.decimalSeparator == ',' ? '.' : ',');
  l.shortDateFormat = ToDelphiPattern(locale.dateFormat(QLocale::ShortFormat));
  l.longDateFormat = ToDelphiPattern(locale.dateFormat(QLocale::LongFormat));
  l.timeFormat = ToDelphiPattern(locale.timeFormat(QLocale::LongFormat));
  l.timeAMString = Utf8ToCp1252(NoonText(locale, locale.amText()).toStdString());
  l.timePMString = Utf8ToCp1252(NoonText(locale, locale.pmText()).toStdString());
  l.dateSeparator = FirstSeparator(l.shortDateFormat, l.dateSeparator);
  l.timeSeparator = FirstSeparator(l.timeFormat, l.timeSeparator);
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
