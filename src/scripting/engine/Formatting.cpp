/*
 * Turns doubles and script values into text in a Delphi-like way, and handles dates stored as a
 * double counting days since 1899-12-30, with the time of day as the fraction. Each number is
 * first turned into a Decimal (a digit string plus a power-of-ten exponent) by ToDecimal.
 * RoundDecimals or RoundSignificant then round it half away from zero. FormatFixed, Scientific,
 * General or Currency lay out the result, and FloatToStrF and FormatText choose among them.
 * Separators and the currency symbol are read from CurrentLocale on every call. Date values are
 * built by TryEncodeDate and TryEncodeTime, split by DecodeDate, DecodeTime and DayOfWeek, and
 * FormatDateTime passes the parts on to FormatDateTimeParts.
 */
#include "scripting/engine/Formatting.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sys/time.h>

#include "support/DateTimeText.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel::script {

namespace {

// A real number as decimal digits: value = 0.d1d2d3... x 10^exp10 (digits without
// leading zeros; empty for zero).
struct Decimal {
  bool negative = false;
  std::string digits;
  // Example: 123.45 is held as digits "12345" with exp10 3.
  int exp10 = 0;
};

// The 15 significant digits a double holds, as Delphi takes them before formatting.
Decimal ToDecimal(double v, int significant = 15) {
  Decimal d;
  if (v == 0) return d;
  d.negative = v < 0;
  char buf[64];
  // One digit before the point plus significant-1 after, so 123.45 prints as
  // "1.23450000000000e+02"; the loop drops the '.', and exp10 becomes 2+1=3 because Decimal puts
  // the point before the first digit.
  std::snprintf(buf, sizeof buf, "%.*e", significant - 1, std::fabs(v));
  const std::string s(buf);
  const size_t e = s.find('e');
  for (size_t k = 0; k < e; ++k)
    if (s[k] != '.') d.digits += s[k];
  d.exp10 = std::atoi(s.c_str() + e + 1) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds (halves away from zero) to `decimals` digits after the point.
void RoundDecimals(Decimal& d, int decimals) {
  // Example: 0.0456 (digits "456", exp10 -1) at 2 decimals keeps 1 digit; the dropped '5' rounds
  // up to "5", giving 0.05. When keep is 0 the string empties, and a first digit of 5 or more
  // becomes "1" with exp10+1, so 0.006 at 2 decimals becomes 0.01.
  const int keep = d.exp10 + decimals;  // digits to keep
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<int>(d.digits.size()) <= keep) return;
  const bool up = d.digits[static_cast<size_t>(keep)] >= '5';
  d.digits.resize(static_cast<size_t>(keep));
  if (up) {
    int k = keep - 1;
    // The carry turns trailing 9s into 0s. Example: 9.996 at 2 decimals: "999" becomes "000", then
    // a '1' is prepended and exp10 goes to 2, so the value is 10.
    while (k >= 0 && d.digits[static_cast<size_t>(k)] == '9') {
      d.digits[static_cast<size_t>(k)] = '0';
      --k;
    }
    if (k < 0) {
      d.digits.insert(d.digits.begin(), '1');
      d.exp10++;
    } else {
      d.digits[static_cast<size_t>(k)]++;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// Rounds to `significant` digits.
void RoundSignificant(Decimal& d, int significant) {
  // Zero (empty digits) stays zero.
  if (d.digits.empty()) return;
  // Significant digits become decimals relative to the point. Example: 12345 with 3 significant
  // digits has exp10 5, so it rounds at -2 decimals and keeps "123".
  RoundDecimals(d, significant - d.exp10);
}

// Positions outside the stored digits read as '0', so callers can pad integer parts and decimals
// without bounds checks.
char Digit(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<size_t>(index)] : '0';
}

// A separator follows each digit whose count of remaining digits is a positive multiple of 3, so
// "1234567" becomes "1,234,567". A sep of 0 turns grouping off.
std::string GroupThousands(const std::string& intPart, char sep) {
  std::string out;
  const size_t n = intPart.size();
  for (size_t k = 0; k < n; ++k) {
    out += intPart[k];
    const size_t left = n - k - 1;
    if (sep && left > 0 && left % 3 == 0) out += sep;
  }
  return out;
}

}  // namespace

std::string FormatFixed(double v, int decimals, char decimalSeparator, char thousandSeparator) {
  decimals = std::clamp(decimals, 0, kMaxFixedDecimals);
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  Decimal d = ToDecimal(v);
  RoundDecimals(d, decimals);
  std::string intPart;
  // The integer part is the first exp10 digits, zero-padded by Digit. For values below 1, exp10 is
  // 0 or less and the part becomes "0".
  for (int k = 0; k < d.exp10; ++k) intPart += Digit(d, k);
  if (intPart.empty()) intPart = "0";
  std::string out = GroupThousands(intPart, thousandSeparator);
  if (decimals > 0) {
    out += decimalSeparator;
    for (int k = 0; k < decimals; ++k) out += Digit(d, d.exp10 + k);
  }
  // The sign is added only when something nonzero survives rounding, so -0.001 at 2 decimals
  // prints "0.00".
  if (d.negative && !d.digits.empty()) out.insert(out.begin(), '-');
  return out;
}

namespace {

// Fixed notation in the user's separators; thousands grouped when `sep` is not 0.
std::string Fixed(double v, int decimals, char sep) {
  return FormatFixed(v, decimals, CurrentLocale().decimalSeparator, sep);
}

// Scientific notation: `significant` digits, exponent with sign and at least `expDigits`.
std::string Scientific(double v, int significant, int expDigits, bool trimZeros) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  Decimal d = ToDecimal(v);
  RoundSignificant(d, significant);
  std::string out;
  if (d.negative && !d.digits.empty()) out += '-';
  // One digit goes before the separator and significant-1 after it. Zero yields "0" and exponent
  // 0.
  out += Digit(d, 0);
  std::string frac;
  for (int k = 1; k < significant; ++k) frac += Digit(d, k);
  if (trimZeros)
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) {
    out += CurrentLocale().decimalSeparator;
    out += frac;
  }
  // The exponent is exp10-1 because the mantissa has one integer digit. Example: 12345 with 3
  // digits and expDigits 3 prints "1.23E+004".
  const int e = d.digits.empty() ? 0 : d.exp10 - 1;
  std::string ed = std::to_string(std::abs(e));
  while (static_cast<int>(ed.size()) < expDigits) ed.insert(ed.begin(), '0');
  out += 'E';
  // The trimmed form, used by General, writes a sign only for negative exponents.
  if (trimZeros) {
    if (e < 0) out += '-';
  } else {
    out += e < 0 ? '-' : '+';
  }
  return out + ed;
}

// General notation: plain when the value has at most `precision` integer digits and is
// at least 0.00001, else scientific; no trailing zeros.
std::string General(double v, int precision, int expDigits = 0) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  // Any precision outside 1..15 falls back to 15.
  if (precision < 1 || precision > 15) precision = 15;
  Decimal d = ToDecimal(v);
  RoundSignificant(d, precision);
  if (d.digits.empty()) return "0";
  // 0.00001 has exp10 -4 and still prints plainly, while 0.0000012 (exp10 -5) goes scientific.
  // Scientific gets the unrounded v and rounds it again itself.
  if (d.exp10 > precision || d.exp10 < -4) return Scientific(v, precision, expDigits, true);
  std::string out = d.negative ? "-" : "";
  // For values below 1, the output is "0", the separator, -exp10 zeros, then the digits. Example:
  // 0.0123 (digits "123", exp10 -1) gives "0.0123".
  if (d.exp10 <= 0) {
    out += '0';
    out += CurrentLocale().decimalSeparator;
    out.append(static_cast<size_t>(-d.exp10), '0');
    out += d.digits;
    return out;
  }
  // Digit pads with zeros, so 1200 (digits "12", exp10 4) gives "1200".
  for (int k = 0; k < d.exp10; ++k) out += Digit(d, k);
  if (static_cast<int>(d.digits.size()) > d.exp10) {
    out += CurrentLocale().decimalSeparator;
    out += d.digits.substr(static_cast<size_t>(d.exp10));
  }
  return out;
}

std::string Currency(double v, int decimals) {
  const std::string n = Fixed(std::fabs(v), decimals, CurrentLocale().thousandSeparator);
  std::string out = n + " " + CurrentLocale().currencySymbol;
  // The minus is added only if the formatted amount holds a character other than 0, '.' or ','. An
  // amount that rounds to zero shows no sign.
  return v < 0 && n.find_first_not_of("0.,") != std::string::npos ? "-" + out : out;
}

}  // namespace

std::string FloatToStrLocale(double v) { return General(v, 15); }

// Format 1 is scientific with at most 4 exponent digits, 2 is fixed, 3 is fixed with thousands
// grouping, 4 is currency, and anything else is general. precision is clamped to 1..15 and digits
// to 0..18.
std::string FloatToStrF(double v, int format, int precision, int digits) {
  if (precision < 1) precision = 1;
  if (precision > 15) precision = 15;
  if (digits < 0) digits = 0;
  if (digits > 18) digits = 18;
  switch (format) {
    case 1: return Scientific(v, precision, std::min(digits, 4), false);
    case 2:
    case 3: {
      // Too many integer digits for the precision: Delphi falls back to general form.
      const Decimal d = ToDecimal(v);
      if (d.exp10 > precision) return General(v, precision);
      return Fixed(v, digits, format == 3 ? CurrentLocale().thousandSeparator : 0);
    }
    case 4: return Currency(v, digits);
    default: return General(v, precision, digits);
  }
}

// Copies fmt and expands each % spec in turn with the next argument. An "n:" index resets the
// argument cursor for that spec and those after it. A bad spec, a missing argument or a wrong
// argument kind throws ScriptError quoting the spec.
std::string FormatText(std::string_view fmt, std::span<const Value> args) {
  std::string out;
  size_t next = 0;  // next argument
  auto fail = [&](const std::string& spec) -> void {
    throw ScriptError(Doc("formato \"") + spec + Doc("\" no válido o incompatible con el argumento"));
  };
  for (size_t k = 0; k < fmt.size(); ++k) {
    const char c = fmt[k];
    if (c != '%') {
      out += c;
      continue;
    }
    const size_t start = k++;
    // "%%" yields a literal percent and consumes no argument.
    if (k < fmt.size() && fmt[k] == '%') {
      out += '%';
      continue;
    }
    // '*' takes the value from the next argument, which must be an Integer. A digit run is capped
    // at 100000 so it cannot overflow int. It returns false when nothing was read.
    auto number = [&](int& value) -> bool {
      if (k < fmt.size() && fmt[k] == '*') {
        ++k;
        if (next >= args.size() || args[next].kind != Kind::Integer) return false;
        value = static_cast<int>(args[next++].i);
        return true;
      }
      bool any = false;
      value = 0;
      while (k < fmt.size() && fmt[k] >= '0' && fmt[k] <= '9') {
        value = std::min(value * 10 + (fmt[k] - '0'), 100000);
        ++k;
        any = true;
      }
      return any;
    };
    int width = -1, prec = -1, n = 0;
    bool left = false;
    // [index ":"] ["-"] [width] ["." prec] type
    const size_t save = k;
    // Only digits followed by ':' count as an index; otherwise k rewinds so the same digits are
    // read as the width.
    if (k < fmt.size() && fmt[k] != '*' && number(n) && k < fmt.size() && fmt[k] == ':') {
      next = static_cast<size_t>(n);
      ++k;
    } else {
      k = save;
    }
    if (k < fmt.size() && fmt[k] == '-') {
      left = true;
      ++k;
    }
    if (number(n)) width = n;
    if (k < fmt.size() && fmt[k] == '.') {
      ++k;
      // A '.' with no digits after it means precision 0.
      prec = number(n) ? n : 0;
    }
    // The spec ended before its type letter.
    if (k >= fmt.size()) fail(std::string(fmt.substr(start)));
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[k])));
    const std::string spec(fmt.substr(start, k - start + 1));
    if (next >= args.size()) fail(spec);
    const Value& a = args[next++];
    std::string text;
    switch (type) {
      case 'd':
      case 'u': {
        if (a.kind != Kind::Integer) fail(spec);
        // For 'd' the sign is removed before zero padding, so "%.5d" of -42 gives "-00042". 'u'
        // prints the 64-bit pattern as unsigned.
        const bool neg = a.i < 0 && type == 'd';
        std::string digits = type == 'u' ? std::to_string(static_cast<uint64_t>(a.i)) : std::to_string(a.i);
        if (neg) digits.erase(0, 1);
        while (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(digits.begin(), '0');
        text = neg ? "-" + digits : digits;
        break;
      }
      case 'x': {
        if (a.kind != Kind::Integer) fail(spec);
        char buf[32];
        // Uppercase hex of the unsigned 64-bit pattern, zero-padded to prec.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a.i));
        text = buf;
        while (prec > 0 && static_cast<int>(text.size()) < prec) text.insert(text.begin(), '0');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        if (!a.IsNumber()) fail(spec);
        const double v = a.AsFloat();
        // Defaults when no precision is given: 'e' uses 15 digits with a 3-digit exponent, 'f',
        // 'n' and 'm' use 2 decimals, and 'g' uses 15 digits.
        if (type == 'e') text = Scientific(v, prec < 0 ? 15 : std::clamp(prec, 1, 15), 3, false);
        else if (type == 'f') text = Fixed(v, prec < 0 ? 2 : std::min(prec, 18), 0);
        else if (type == 'n') text = Fixed(v, prec < 0 ? 2 : std::min(prec, 18), CurrentLocale().thousandSeparator);
        else if (type == 'm') text = Currency(v, prec < 0 ? 2 : std::min(prec, 18));
        else text = General(v, prec < 0 ? 15 : prec);
        break;
      }
      case 's':
        text = a.kind == Kind::String ? a.s : a.ToText();
        // For strings, precision truncates to that many bytes.
        if (prec >= 0 && static_cast<int>(text.size()) > prec) text.resize(static_cast<size_t>(prec));
        break;
      default: fail(spec);
    }
    // Spaces pad up to width, on the right when '-' was given. Longer text is never cut.
    if (width > 0 && static_cast<int>(text.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

// ---- dates ----------------------------------------------------------------------------

namespace {
constexpr int64_t kDelphiEpochDays = 25569;  // 1970-01-01 as days since 1899-12-30

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counting years from March puts the leap day at the end of the year. 719468 is the offset from
  // 0000-03-01 to 1970-01-01, so 1970-01-01 maps to 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Inverse of DaysFromCivil: splits days since 1970-01-01 into year, month and day, using the same
// March-based year.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Requires m in 1..12, since it indexes the table.
int DaysInMonth(int64_t y, int64_t m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

// The time of day in milliseconds (TDateTime keeps it as |fraction| even for dates before 1899).
int64_t TimeMs(double date) {
  // Takes the absolute fraction, so -1.25 decodes as 06:00.
  const double frac = std::fabs(date - std::trunc(date));
  // The cap keeps a fraction that rounds up to a full day from reading as 24:00.
  int64_t ms = static_cast<int64_t>(std::llround(frac * 86400000.0));
  return std::min<int64_t>(ms, 86399999);
}
}  // namespace

bool IsLeapYear(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

bool TryEncodeDate(int64_t y, int64_t m, int64_t d, double& out) {
  // m is checked before DaysInMonth runs, so its table index stays valid.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  // Example: 1970-01-01 gives 0 + 25569 = 25569.
  out = static_cast<double>(DaysFromCivil(y, m, d) + kDelphiEpochDays);
  return true;
}

bool TryEncodeTime(int64_t h, int64_t n, int64_t s, int64_t ms, double& out) {
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
  // Example: 12:00:00.000 gives 43200000 / 86400000 = 0.5.
  out = static_cast<double>(((h * 60 + n) * 60 + s) * 1000 + ms) / 86400000.0;
  return true;
}

void DecodeDate(double date, int& y, int& m, int& d) {
  // Non-finite or huge values yield all zeros instead of an out-of-range integer conversion.
  if (!std::isfinite(date) || std::fabs(date) > 3e6) {
    y = m = d = 0;
    return;
  }
  // trunc moves toward zero, so -1.25 counts as day -1.
  CivilFromDays(static_cast<int64_t>(std::trunc(date)) - kDelphiEpochDays, y, m, d);
}

void DecodeTime(double date, int& h, int& n, int& s, int& ms) {
  if (!std::isfinite(date)) {
    h = n = s = ms = 0;
    return;
  }
  int64_t t = TimeMs(date);
  ms = static_cast<int>(t % 1000);
  t /= 1000;
  s = static_cast<int>(t % 60);
  t /= 60;
  n = static_cast<int>(t % 60);
  h = static_cast<int>(t / 60);
}

// Returns 1 for Sunday through 7 for Saturday. The +7 keeps a negative remainder in range: days 0
// gives 7 and days 1 gives 1.
int DayOfWeek(double date) {
  const int64_t days = static_cast<int64_t>(std::trunc(date));
  // 1899-12-30 was a Saturday (7).
  return static_cast<int>(((days % 7) + 7 + 6) % 7) + 1;
}

double NowAsDate() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t secs = tv.tv_sec;
  tm local{};
  localtime_r(&secs, &local);
  double date = 0, time = 0;
  // Results are unchecked; if encoding fails, that part stays 0.
  TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, date);
  // tm_sec can be 60 during a leap second, and it is clamped so TryEncodeTime accepts it.
  TryEncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), tv.tv_usec / 1000, time);
  return date + time;
}

std::string FormatDateTime(std::string_view fmt, double date) {
  DateTimeParts t;
  // All parts come from the same double, so the date, time and weekday agree.
  DecodeDate(date, t.year, t.month, t.day);
  DecodeTime(date, t.hour, t.minute, t.second, t.millisecond);
  t.dayOfWeek = DayOfWeek(date);
  return FormatDateTimeParts(fmt, t);
}

}  // namespace pel::script
