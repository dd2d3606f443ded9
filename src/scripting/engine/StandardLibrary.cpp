// The standard utility library: the functions a Delphi script author reaches for first.
// (The utility library of the documents adds its own, such as Trim, Max and StrToFloat.)
#include <chrono>
#include <cmath>
#include <cstdio>

#include "scripting/engine/Formatting.h"
#include "scripting/engine/ScriptEngine.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel::script {

namespace {

using Args = std::span<Value>;

// ---- maths ----------------------------------------------------------------------------

double Num(const Value& v) { return v.AsFloat(); }

// Throws ScriptError, which ends the running built-in, so the callers below need no else branch
// after a failed check.
[[noreturn]] void Invalid(const std::string& what) { throw ScriptError(what); }

// Rounding is left to RoundHalfEven. NaN, infinities and magnitudes at or past the bound are
// refused first, because the result must fit an int64_t.
void Round(ScriptEngine&, Args a, Value& r) {
  const double v = Num(a[0]);
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18) Invalid(Doc("\"Round\": valor fuera de rango"));
  r = Value::Integer(RoundHalfEven(v));
}
// Truncates toward zero after the same range check as Round, so 2.9 gives 2 and -2.9 gives -2.
void Trunc(ScriptEngine&, Args a, Value& r) {
  const double v = Num(a[0]);
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18) Invalid(Doc("\"Trunc\": valor fuera de rango"));
  r = Value::Integer(static_cast<int64_t>(std::trunc(v)));
}
void Floor(ScriptEngine&, Args a, Value& r) {
  const double v = std::floor(Num(a[0]));
  // The check runs on the already floored value, so an input that floors onto the bound is refused
  // too.
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18) Invalid(Doc("\"Floor\": valor fuera de rango"));
  r = Value::Integer(static_cast<int64_t>(v));
}
void Ceil(ScriptEngine&, Args a, Value& r) {
  // Same check as Floor, but after rounding up, so -2.5 gives -2.
  const double v = std::ceil(Num(a[0]));
  if (!std::isfinite(v) || std::fabs(v) >= 9.2233720368547758e18) Invalid(Doc("\"Ceil\": valor fuera de rango"));
  r = Value::Integer(static_cast<int64_t>(v));
}
// Like Trunc, but the result stays a float, so there is no range check and huge values pass
// through.
void Int(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::trunc(Num(a[0]))); }
void Frac(ScriptEngine&, Args a, Value& r) {
  const double v = Num(a[0]);
  // Keeps the sign of the input: Frac(-2.75) gives -0.75, because trunc moves toward zero.
  r = Value::Float(v - std::trunc(v));
}
void Exp(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::exp(Num(a[0]))); }
void Ln(ScriptEngine&, Args a, Value& r) {
  // Zero is refused along with negatives, since log(0) would be minus infinity.
  if (Num(a[0]) <= 0) Invalid(Doc("\"Ln\" de un número que no es positivo"));
  r = Value::Float(std::log(Num(a[0])));
}
void Power(ScriptEngine&, Args a, Value& r) {
  const double v = std::pow(Num(a[0]), Num(a[1]));
  // Only NaN results are refused, such as Power(-8, 0.5). Infinite results like Power(0, -1) are
  // returned as they are.
  if (std::isnan(v)) Invalid(Doc("\"Power\": operación no válida"));
  r = Value::Float(v);
}
void LogN(ScriptEngine&, Args a, Value& r) {
  const double base = Num(a[0]), x = Num(a[1]);
  // A base of 1 is refused because log(1) is 0 and would be the divisor. For example, LogN(2, 8) =
  // log 8 / log 2 = 3.
  if (base <= 0 || base == 1 || x <= 0) Invalid(Doc("\"LogN\": operación no válida"));
  r = Value::Float(std::log(x) / std::log(base));
}
void Sqrt(ScriptEngine&, Args a, Value& r) {
  const double v = Num(a[0]);
  if (v < 0) Invalid(Doc("raíz cuadrada de un número negativo"));
  r.kind = Kind::Float;
  r.f = std::sqrt(v);
}
void Sin(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::sin(Num(a[0]))); }
void Cos(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::cos(Num(a[0]))); }
void Tan(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::tan(Num(a[0]))); }
void Pi(ScriptEngine&, Args, Value& r) { r = Value::Float(3.14159265358979323846); }
// Tests the lowest bit of the integer. With two's complement, -3 counts as odd as well.
void Odd(ScriptEngine&, Args a, Value& r) { r = Value::Boolean((a[0].i & 1) != 0); }

// ---- random numbers (Delphi's generator, so a seed repeats its sequence) -------------

double NextRandom(ScriptEngine& e) {
  // One step of the 32-bit linear congruential generator. Unsigned arithmetic wraps modulo 2^32,
  // and the state lives in the engine, so Random, RandG and RandSeed share one sequence.
  e.randSeed = e.randSeed * 0x08088405u + 1u;
  // Dividing the 32-bit state by 2^32 gives a value in [0, 1).
  return static_cast<double>(e.randSeed) / 4294967296.0;
}
void Random(ScriptEngine& e, Args a, Value& r) {
  if (a.empty()) {
    r = Value::Float(NextRandom(e));
    return;
  }
  const int64_t range = a[0].i;
  // The same generator step, written inline. It runs before the range test, so even Random(0)
  // advances the sequence.
  e.randSeed = e.randSeed * 0x08088405u + 1u;
  if (range <= 0) {
    r = Value::Integer(0);
    return;
  }
  // Scales the state into [0, range) by multiplying and keeping the high bits. For a state of
  // 0x80000000 and a range of 10, the result is (2^31 * 10) >> 32 = 5. The 128-bit product cannot
  // overflow for any positive int64 range.
  r = Value::Integer(static_cast<int64_t>((static_cast<unsigned __int128>(e.randSeed) * static_cast<uint64_t>(range)) >> 32));
}
void Randomize(ScriptEngine& e, Args, Value&) {
  // Mixes two clock readings with XOR and keeps only the low 32 bits as the new state.
  e.randSeed = static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                     std::chrono::system_clock::now().time_since_epoch().count());
}
// The state is shown as a signed 32-bit value, so states from 2^31 upward read as negative.
// SetRandSeed keeps the low 32 bits, so the two round-trip.
void RandSeed(ScriptEngine& e, Args, Value& r) { r = Value::Integer(static_cast<int32_t>(e.randSeed)); }
void SetRandSeed(ScriptEngine& e, Args a, Value&) { e.randSeed = static_cast<uint32_t>(a[0].i); }
// Normal distribution (Marsaglia's polar method).
void RandG(ScriptEngine& e, Args a, Value& r) {
  double u1, u2, s;
  do {
    // Each attempt draws two values in [-1, 1) and so consumes two generator steps.
    u1 = 2 * NextRandom(e) - 1;
    u2 = 2 * NextRandom(e) - 1;
    s = u1 * u1 + u2 * u2;
  } while (s >= 1 || s == 0);
  // The loop above has already rejected points outside the unit disc and the origin, so s is in
  // (0, 1) and both log(s) and the division are defined. Only u1 is used. The result is the mean
  // a[0] plus the spread a[1] times a standard normal deviate.
  r = Value::Float(Num(a[0]) + Num(a[1]) * u1 * std::sqrt(-2 * std::log(s) / s));
}

// ---- dates ----------------------------------------------------------------------------

void Now(ScriptEngine&, Args, Value& r) { r = Value::Float(NowAsDate()); }
// The whole-number part of the date value is the day, and the fraction is the time of day.
void Date(ScriptEngine&, Args, Value& r) { r = Value::Float(std::trunc(NowAsDate())); }
void Time(ScriptEngine&, Args, Value& r) {
  const double n = NowAsDate();
  r = Value::Float(n - std::trunc(n));
}
void EncodeDate(ScriptEngine&, Args a, Value& r) {
  double d;
  // The error text repeats the rejected year, month and day, such as "2023-2-30".
  if (!TryEncodeDate(a[0].i, a[1].i, a[2].i, d))
    Invalid(Doc("fecha no válida: ") + std::to_string(a[0].i) + "-" + std::to_string(a[1].i) + "-" + std::to_string(a[2].i));
  r = Value::Float(d);
}
void EncodeTime(ScriptEngine&, Args a, Value& r) {
  double t;
  if (!TryEncodeTime(a[0].i, a[1].i, a[2].i, a[3].i, t)) Invalid(Doc("hora no válida"));
  r = Value::Float(t);
}
// Returns nothing through r. The year, month and day go into argument slots 1 to 3, which the
// table marks with "&".
void DecodeDateFn(ScriptEngine&, Args a, Value&) {
  int y, m, d;
  DecodeDate(Num(a[0]), y, m, d);
  a[1] = Value::Integer(y);
  a[2] = Value::Integer(m);
  a[3] = Value::Integer(d);
}
void DecodeTimeFn(ScriptEngine&, Args a, Value&) {
  int h, n, s, ms;
  DecodeTime(Num(a[0]), h, n, s, ms);
  a[1] = Value::Integer(h);
  a[2] = Value::Integer(n);
  a[3] = Value::Integer(s);
  a[4] = Value::Integer(ms);
}
void IncMonth(ScriptEngine&, Args a, Value& r) {
  const double date = Num(a[0]);
  // The month count is optional and defaults to one month ahead.
  const int64_t n = a.size() > 1 ? a[1].i : 1;
  int y, m, d;
  DecodeDate(date, y, m, d);
  if (y == 0) Invalid(Doc("fecha no válida"));
  // Counts months from year zero so that adding n can carry across years. For 2024-01-31 plus 1:
  // 2024*12 + 0 + 1 = 24289, which gives year 2024 and month 2.
  int64_t months = static_cast<int64_t>(y) * 12 + (m - 1) + n;
  const int64_t ny = months / 12, nm = months % 12 + 1;
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Finds the length of the target month. In the example, February 2024 is a leap month, so it has
  // 29 days.
  const int dim = nm == 2 && IsLeapYear(ny) ? 29 : days[nm - 1];
  double out;
  // Clamps the day to the target month, so 2024-01-31 plus one month gives 2024-02-29 rather than
  // an invalid date.
  if (!TryEncodeDate(ny, nm, std::min<int64_t>(d, dim), out)) Invalid(Doc("fecha no válida"));
  const double frac = date - std::trunc(date);
  // Puts the original time of day back on the new date, with its size taken from the input and its
  // sign from the new date value.
  r = Value::Float(out + (out >= 0 ? std::fabs(frac) : -std::fabs(frac)));
}
void IsLeapYearFn(ScriptEngine&, Args a, Value& r) { r = Value::Boolean(IsLeapYear(a[0].i)); }
void DayOfWeekFn(ScriptEngine&, Args a, Value& r) { r = Value::Integer(DayOfWeek(Num(a[0]))); }
void FormatDateTimeFn(ScriptEngine&, Args a, Value& r) { r = Value::String(FormatDateTime(a[0].s, Num(a[1]))); }
// Date and time strings follow the current user locale's short date and time formats.
void DateToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(FormatDateTime(CurrentLocale().shortDateFormat, Num(a[0]))); }
void TimeToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(FormatDateTime(CurrentLocale().timeFormat, Num(a[0]))); }
void DateTimeToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(FormatDateTime("c", Num(a[0]))); }

// ---- strings --------------------------------------------------------------------------

void CheckLength(ScriptEngine& e, size_t n) {
  // The text length is compared with the engine's memory limit before the string is built, so an
  // oversized result fails as a ScriptError.
  if (n > e.MemoryLimit()) throw ScriptError(Doc("memoria agotada: el texto supera el límite"));
}

// Positions are 1-based, as in Delphi. The count defaults to the whole length, which means "to the
// end".
void Copy(ScriptEngine&, Args a, Value& r) {
  const std::string& s = a[0].s;
  int64_t index = a[1].i;
  int64_t count = a.size() > 2 ? a[2].i : static_cast<int64_t>(s.size());
  // An index below 1 is moved to 1 instead of failing.
  if (index < 1) index = 1;
  const int64_t len = static_cast<int64_t>(s.size());
  if (index > len || count <= 0) {
    r = Value::String("");
    return;
  }
  // Clips the count to the characters left. Copy("abcdef", 3, 10) gives count min(10, 6 - 3 + 1) =
  // 4, so the result is "cdef".
  count = std::min(count, len - index + 1);
  r = Value::String(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}
void Pos(ScriptEngine&, Args a, Value& r) {
  // An empty needle gives 0, whereas std::string::find would report a match at position 0.
  if (a[0].s.empty()) {
    r = Value::Integer(0);
    return;
  }
  // The needle comes first: Pos("lo", "hello") finds offset 3 and returns 4.
  const size_t p = a[1].s.find(a[0].s);
  r = Value::Integer(p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1);
}
void Insert(ScriptEngine& e, Args a, Value&) {
  std::string& s = a[1].s;
  int64_t index = a[2].i;
  if (index < 1) index = 1;
  // An index past the end appends the text, because it is clamped to one past the last character.
  if (index > static_cast<int64_t>(s.size())) index = static_cast<int64_t>(s.size()) + 1;
  // The combined length is checked before the string argument is changed in place.
  CheckLength(e, s.size() + a[0].s.size());
  s.insert(static_cast<size_t>(index - 1), a[0].s);
}
void Delete(ScriptEngine&, Args a, Value&) {
  std::string& s = a[0].s;
  const int64_t index = a[1].i, count = a[2].i;
  // An index outside the string or a count of zero or less leaves the string unchanged. A count
  // that runs past the end is cut to what remains.
  if (index < 1 || index > static_cast<int64_t>(s.size()) || count <= 0) return;
  s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(s.size()) - index + 1)));
}

// Delphi's integer reading: blanks before, a sign, decimal digits or "$" hexadecimal.
bool ReadInt(const std::string& text, int64_t& out) {
  // Only spaces and tabs may lead. Any other character, including a trailing blank, makes the read
  // fail.
  size_t k = 0;
  while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
  bool neg = false;
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) neg = text[k++] == '-';
  bool hex = false;
  // Both "$" and "0x"/"0X" switch to hexadecimal. A prefix or sign with no digits after it fails
  // at the next test.
  if (k < text.size() && text[k] == '$') {
    hex = true;
    ++k;
  } else if (k + 1 < text.size() && text[k] == '0' && (text[k + 1] == 'x' || text[k + 1] == 'X')) {
    hex = true;
    k += 2;
  }
  if (k >= text.size()) return false;
  unsigned __int128 v = 0;
  for (; k < text.size(); ++k) {
    const unsigned char c = static_cast<unsigned char>(text[k]);
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && std::isxdigit(c)) d = std::toupper(c) - 'A' + 10;
    else return false;
    v = v * (hex ? 16 : 10) + static_cast<unsigned>(d);
    // Stopping once the value passes 2^64 keeps the 128-bit accumulator from overflowing on long
    // digit strings.
    if (v > (static_cast<unsigned __int128>(1) << 64)) return false;
  }
  if (hex) {
    if (v > UINT64_MAX) return false;
    out = static_cast<int64_t>(static_cast<uint64_t>(v));
    // Hexadecimal text may fill all 64 bits and is read as a bit pattern, so "$FFFFFFFFFFFFFFFF"
    // gives -1. A minus sign then negates with unsigned wraparound.
    if (neg) out = static_cast<int64_t>(0 - static_cast<uint64_t>(out));
    return true;
  }
  // Decimal text must fit int64_t. Negative values may reach one further, so
  // "-9223372036854775808" is accepted.
  if (neg ? v > static_cast<unsigned __int128>(INT64_MAX) + 1 : v > INT64_MAX) return false;
  out = neg ? static_cast<int64_t>(0 - static_cast<uint64_t>(v)) : static_cast<int64_t>(v);
  return true;
}
void StrToInt(ScriptEngine&, Args a, Value& r) {
  int64_t v;
  if (!ReadInt(a[0].s, v)) Invalid("'" + a[0].s + Doc("' no es un número entero válido"));
  r = Value::Integer(v);
}
// Any text that fails to read yields the default given as the second argument, with no error.
void StrToIntDef(ScriptEngine&, Args a, Value& r) {
  int64_t v;
  r = Value::Integer(ReadInt(a[0].s, v) ? v : a[1].i);
}
void IntToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(std::to_string(a[0].i)); }
void IntToHex(ScriptEngine&, Args a, Value& r) {
  char buf[32];
  // The value is printed as unsigned, so a negative number shows all 16 hexadecimal digits of its
  // two's complement form.
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(a[0].i));
  std::string s = buf;
  // Pads with leading zeros up to the requested width, capped at 64, and never truncates.
  // IntToHex(255, 4) gives "00FF".
  const int64_t digits = a.size() > 1 ? std::min<int64_t>(a[1].i, 64) : 0;
  while (static_cast<int64_t>(s.size()) < digits) s.insert(s.begin(), '0');
  r = Value::String(std::move(s));
}
void FloatToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(FloatToStrLocale(Num(a[0]))); }
void FloatToStrFFn(ScriptEngine&, Args a, Value& r) {
  // Precision and digits are clamped to [-1, 99] before narrowing to int. The format argument is
  // passed through unchanged.
  r = Value::String(FloatToStrF(Num(a[0]), static_cast<int>(a[1].i), static_cast<int>(std::clamp<int64_t>(a[2].i, -1, 99)),
                                static_cast<int>(std::clamp<int64_t>(a[3].i, -1, 99))));
}
void Format(ScriptEngine& e, Args a, Value& r) {
  std::string s = FormatText(a[0].s, a[1].Items());
  // Unlike Insert, the check runs after formatting, because the length is only known then.
  CheckLength(e, s.size());
  r = Value::String(std::move(s));
}
void UpperCase(ScriptEngine&, Args a, Value& r) { r = Value::String(UpperAscii(a[0].s)); }
void LowerCase(ScriptEngine&, Args a, Value& r) {
  std::string s = a[0].s;
  // Only ASCII letters change; bytes of 0x80 and above are left as they are.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  r = Value::String(std::move(s));
}
void AnsiUpperCase(ScriptEngine&, Args a, Value& r) { r = Value::String(UpperCaseCp1252(a[0].s)); }
void AnsiLowerCase(ScriptEngine&, Args a, Value& r) { r = Value::String(LowerCaseCp1252(a[0].s)); }

// Reduces a std::string::compare result to -1, 0 or 1.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
// Delphi's CompareStr: the difference at the first mismatch, else of the lengths.
int64_t CompareBytes(const std::string& x, const std::string& y) {
  const size_t n = std::min(x.size(), y.size());
  for (size_t k = 0; k < n; ++k)
    if (x[k] != y[k]) return static_cast<unsigned char>(x[k]) - static_cast<unsigned char>(y[k]);
  return static_cast<int64_t>(x.size()) - static_cast<int64_t>(y.size());
}
void CompareStr(ScriptEngine&, Args a, Value& r) { r = Value::Integer(CompareBytes(a[0].s, a[1].s)); }
// Both strings are upper-cased in ASCII first, so "a" against "B" gives 'A' - 'B' = -1.
void CompareText(ScriptEngine&, Args a, Value& r) { r = Value::Integer(CompareBytes(UpperAscii(a[0].s), UpperAscii(a[1].s))); }
// The Ansi variants return only the sign, never the size of the difference.
void AnsiCompareStr(ScriptEngine&, Args a, Value& r) { r = Value::Integer(Sign(a[0].s.compare(a[1].s))); }
void AnsiCompareText(ScriptEngine&, Args a, Value& r) {
  r = Value::Integer(Sign(UpperCaseCp1252(a[0].s).compare(UpperCaseCp1252(a[1].s))));
}
void StringOfChar(ScriptEngine& e, Args a, Value& r) {
  // A negative count gives an empty string. Only the first character of the text is used, and an
  // empty text means a space.
  const int64_t n = std::max<int64_t>(a[1].i, 0);
  CheckLength(e, static_cast<size_t>(n));
  r = Value::String(std::string(static_cast<size_t>(n), a[0].s.empty() ? ' ' : a[0].s[0]));
}
// The output is always the English words "True" and "False", whatever the locale.
void BoolToStr(ScriptEngine&, Args a, Value& r) { r = Value::String(a[0].b ? "True" : "False"); }

// A one-way digest of a text (64-bit FNV-1a, 16 hexadecimal digits): for storing a
// password check without the password.
void OneWay(ScriptEngine&, Args a, Value& r) {
  // Each byte is XORed in and then multiplied by the prime, with wraparound modulo 2^64.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : a[0].s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[32];
  // Upper case with zero padding, so the output is always exactly 16 characters.
  std::snprintf(buf, sizeof buf, "%016llX", static_cast<unsigned long long>(h));
  r = Value::String(buf);
}

// Each row gives the script name, the function, the parameter list and the result kind. "?" marks
// a parameter the function may find missing (it checks a.size()), and "&" marks an argument the
// function assigns to.
const FunctionReg kStandard[] = {
    // maths
    {"Round", Round, "N", "I"},
    {"Trunc", Trunc, "N", "I"},
    {"Floor", Floor, "N", "I"},
    {"Ceil", Ceil, "N", "I"},
    {"Int", Int, "N", "F"},
    {"Frac", Frac, "N", "F"},
    {"Exp", Exp, "N", "F"},
    {"Ln", Ln, "N", "F"},
    {"Power", Power, "N,N", "F"},
    {"LogN", LogN, "N,N", "F"},
    {"Sqrt", Sqrt, "N", "F"},
    {"Sin", Sin, "N", "F"},
    {"Cos", Cos, "N", "F"},
    {"Tan", Tan, "N", "F"},
    {"Pi", Pi, "", "F"},
    {"Odd", Odd, "I", "B"},
    // random numbers
    {"Random", Random, "?I", "N"},
    {"Randomize", Randomize, "", "V"},
    {"RandSeed", RandSeed, "", "I"},
    {"SetRandSeed", SetRandSeed, "I", "V"},
    {"RandG", RandG, "N,N", "F"},
    // dates
    {"Now", Now, "", "F"},
    {"Date", Date, "", "F"},
    {"Time", Time, "", "F"},
    {"EncodeDate", EncodeDate, "I,I,I", "F"},
    {"EncodeTime", EncodeTime, "I,I,I,I", "F"},
    {"DecodeDate", DecodeDateFn, "N,&I,&I,&I", "V"},
    {"DecodeTime", DecodeTimeFn, "N,&I,&I,&I,&I", "V"},
    {"IncMonth", IncMonth, "N,?I", "F"},
    {"IsLeapYear", IsLeapYearFn, "I", "B"},
    {"DayOfWeek", DayOfWeekFn, "N", "I"},
    {"FormatDateTime", FormatDateTimeFn, "S,N", "S"},
    {"DateToStr", DateToStr, "N", "S"},
    {"TimeToStr", TimeToStr, "N", "S"},
    {"DateTimeToStr", DateTimeToStr, "N", "S"},
    // strings
    {"Copy", Copy, "S,I,?I", "S"},
    {"Pos", Pos, "S,S", "I"},
    {"Insert", Insert, "S,&S,I", "V"},
    {"Delete", Delete, "&S,I,I", "V"},
    {"StrToInt", StrToInt, "S", "I"},
    {"StrToIntDef", StrToIntDef, "S,I", "I"},
    {"IntToStr", IntToStr, "I", "S"},
    {"IntToHex", IntToHex, "I,?I", "S"},
    {"FloatToStr", FloatToStr, "N", "S"},
    {"FloatToStrF", FloatToStrFFn, "N,I,I,I", "S"},
    {"Format", Format, "S,R", "S"},
    {"UpperCase", UpperCase, "S", "S"},
    {"LowerCase", LowerCase, "S", "S"},
    {"AnsiUpperCase", AnsiUpperCase, "S", "S"},
    {"AnsiLowerCase", AnsiLowerCase, "S", "S"},
    {"CompareStr", CompareStr, "S,S", "I"},
    {"AnsiCompareStr", AnsiCompareStr, "S,S", "I"},
    {"CompareText", CompareText, "S,S", "I"},
    {"AnsiCompareText", AnsiCompareText, "S,S", "I"},
    {"StringOfChar", StringOfChar, "S,I", "S"},
    {"BoolToStr", BoolToStr, "B", "S"},
    {"OneWay", OneWay, "S", "S"},
};

}  // namespace

const Library& StandardLibrary() {
  // A function-local static, so the library is built once on first use and every call returns the
  // same instance.
  static const Library lib("Standard", kStandard);
  return lib;
}

}  // namespace pel::script
