// The utility library's texts: numbers read and written, money, dates, amounts in words,
// replacement and the run's globals.
#include <cmath>
#include <cstdio>
#include <vector>

#include "scripting/NumbersToWords.h"
#include "scripting/Templates.h"
#include "scripting/VXLibFunctions.h"
#include "scripting/engine/Formatting.h"
#include "support/Encoding.h"
#include "support/NumberReading.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel::vxlib {

namespace {

// Blanks and control characters (every byte up to the space) at both ends.
std::string_view TrimControls(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Dates from year 1 to 9999, the range every date routine of the scripts accepts.
bool ValidDate(double date) { return std::isfinite(date) && date >= -693593.0 && date < 2958466.0; }

}  // namespace

void StrToFloat(ScriptEngine&, Args a, Value& r) { r = Value::Float(ReadNumber(a[0].s).value_or(0.0)); }

void Trim(ScriptEngine&, Args a, Value& r) { r = Value::String(std::string(TrimControls(a[0].s))); }

void Len(ScriptEngine&, Args a, Value& r) { r = Value::Integer(static_cast<int64_t>(a[0].s.size())); }

void LimpiaLNum(ScriptEngine&, Args a, Value& r) {
  const std::string_view t = TrimControls(a[0].s);
  const size_t p = t.find_first_of("0123456789-");
  r = Value::String(p == std::string_view::npos ? std::string() : std::string(t.substr(p)));
}

void FormatMoney(ScriptEngine&, Args a, Value& r) {
  const double x = a[0].f;
  const int64_t decimals = a[1].i;
  const double p = std::pow(10.0, static_cast<double>(decimals));
  double v = x * p;
  if (std::isfinite(v) && std::fabs(v) < 4503599627370496.0) v = static_cast<double>(RoundHalfEven(v));
  v /= p;
  if (!std::isfinite(v)) Fail("\"FormatMoney\": operación no válida");
  const Value fmtArgs[] = {Value::Integer(std::clamp<int64_t>(decimals, 0, 18)), Value::Float(v)};
  const std::string number(TrimControls(script::FormatText("%10.*n", fmtArgs)));
  const std::string& currency = a[2].s;
  if (currency.empty()) {
    r = Value::String(number);
    return;
  }
  const size_t mark = currency.find("/.");
  if (mark != std::string::npos && mark >= 1) r = Value::String(currency.substr(0, mark) + number);
  else r = Value::String(number + " " + currency);
}

void LimpiaMoneda(ScriptEngine&, Args a, Value& r) {
  const size_t mark = a[0].s.find("/.");
  r = Value::String(mark != std::string::npos && mark >= 1 ? a[0].s.substr(0, mark) : a[0].s);
}

void QuotedStr(ScriptEngine&, Args a, Value& r) {
  std::string out;
  out.reserve(a[0].s.size());
  for (char c : a[0].s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  r = Value::String(std::move(out));
}

// Reads a date the way people type it in the user's short date format: the day, month and
// year in the format's order, separated by the date separator; a missing year is this
// year, and a year of one or two digits lands within 50 years of this one.
void StrToDate(ScriptEngine&, Args a, Value& r) {
  const UserLocale& loc = CurrentLocale();
  const std::string& text = a[0].s;
  auto fail = [&]() { Fail("'" + Cp1252ToUtf8(text) + "' no es una fecha válida"); };

  std::vector<std::pair<int64_t, size_t>> parts;  // value, digits typed
  size_t i = 0;
  const std::string_view t = TrimControls(text);
  while (i < t.size()) {
    while (i < t.size() && t[i] == ' ') ++i;
    size_t digits = 0;
    int64_t value = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      if (digits < 9) value = value * 10 + (t[i] - '0');
      ++digits;
      ++i;
    }
    if (digits == 0 || digits > 9) fail();
    parts.emplace_back(value, digits);
    while (i < t.size() && t[i] == ' ') ++i;
    if (i == t.size()) break;
    if (t[i] != loc.dateSeparator || parts.size() == 3) fail();
    ++i;
    if (i == t.size()) fail();
  }
  if (parts.size() < 2) fail();

  // The order of day, month and year in the short date format.
  std::string order;
  for (char c : UpperAscii(loc.shortDateFormat))
    if ((c == 'D' || c == 'M' || c == 'Y') && order.find(c) == std::string::npos) order += c;
  if (order.size() != 3) order = "DMY";

  int cy = 0, cm = 0, cd = 0;
  script::DecodeDate(script::NowAsDate(), cy, cm, cd);
  int64_t day = 0, month = 0, year = cy;
  bool yearTyped = false;
  size_t yearDigits = 4;
  if (parts.size() == 3) {
    for (size_t k = 0; k < 3; ++k) {
      if (order[k] == 'D') day = parts[k].first;
      else if (order[k] == 'M') month = parts[k].first;
      else {
        year = parts[k].first;
        yearDigits = parts[k].second;
        yearTyped = true;
      }
    }
  } else {
    // Two numbers: day and month in the format's order (the year left out).
    const size_t dayFirst = order.find('D') < order.find('M');
    day = dayFirst ? parts[0].first : parts[1].first;
    month = dayFirst ? parts[1].first : parts[0].first;
  }
  if (yearTyped && yearDigits <= 2) {
    year += cy / 100 * 100;
    if (year < cy - 50) year += 100;
  }
  double date = 0;
  if (!script::TryEncodeDate(year, month, day, date)) fail();
  r = Value::Float(date);
}

void DateToTxt(ScriptEngine&, Args a, Value& r) {
  if (!ValidDate(a[0].f)) {
    r = Value::String("");
    return;
  }
  int y = 0, m = 0, d = 0;
  script::DecodeDate(a[0].f, y, m, d);
  r = Value::String(std::to_string(d) + " de " + CurrentLocale().longMonthNames[static_cast<size_t>(m - 1)] +
                    " de " + std::to_string(y));
}

void DateToMes(ScriptEngine&, Args a, Value& r) {
  if (!ValidDate(a[0].f)) {
    r = Value::String("");
    return;
  }
  int y = 0, m = 0, d = 0;
  script::DecodeDate(a[0].f, y, m, d);
  r = Value::String(CurrentLocale().longMonthNames[static_cast<size_t>(m - 1)]);
}

void EurosALetras(ScriptEngine&, Args a, Value& r) {
  try {
    r = Value::String(AmountToWordsEs("Euros", a[0].AsFloat()));
  } catch (const EAmountTooLarge& e) {
    Fail(e.what());
  }
}

void EurosALetrasCat(ScriptEngine&, Args a, Value& r) {
  try {
    r = Value::String(AmountToWordsCa("Euros", a[0].AsFloat()));
  } catch (const EAmountTooLarge& e) {
    Fail(e.what());
  }
}

void Reemplaza(ScriptEngine&, Args a, Value& r) {
  std::string text = a[0].s;
  try {
    ReplaceText(a[1].s, a[2].s, false, kLineBreakMarker, text);
  } catch (const ECircularReplacement& e) {
    throw script::ScriptError(e.Cp1252Message());
  }
  r = Value::String(std::move(text));
}

// The run's globals are the calculator's variables in order, then "CALC" (a template block
// has only "Valor"); their current values are what the script has assigned so far.
void VarTxt(ScriptEngine& e, Args a, Value& r) {
  const int64_t i = a[0].i;
  if (i < 0 || i >= e.GlobalCount())
    Fail("\"VarTxt\": no hay variable " + std::to_string(i) + " (hay " + std::to_string(e.GlobalCount()) + ")");
  const Value& v = e.Global(static_cast<int>(i));
  switch (v.kind) {
    case script::Kind::Boolean:
    case script::Kind::Integer:
    case script::Kind::Float:
    case script::Kind::String: r = v; break;
    case script::Kind::Void: r = Value::String(""); break;
    default: r = Value::String(v.ToText()); break;
  }
}

void VarCount(ScriptEngine& e, Args, Value& r) { r = Value::Integer(e.GlobalCount() - 1); }

}  // namespace pel::vxlib
