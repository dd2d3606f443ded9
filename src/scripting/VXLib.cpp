// The utility library's table, and its messages, choice, maths, statistics and curves.
#include "scripting/VXLib.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "objects/GCurves.h"
#include "objects/GObjeto.h"
#include "scripting/VXLibFunctions.h"
#include "support/Encoding.h"
#include "support/Messages.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

namespace vxlib {

// Every error raised by the functions below goes through here: the message is given in UTF-8,
// passed through Doc and thrown as a ScriptError, which ends the script's run instead of returning
// a value.
void Fail(std::string_view utf8) { throw script::ScriptError(Doc(utf8)); }

namespace {

// Every numeric argument is read as a real through AsFloat, whatever type the script passed.
double Num(const Value& v) { return v.AsFloat(); }

// Finite or the run ends: the platform these scripts were written for stops a script at an
// invalid floating-point operation instead of carrying NaN or infinity into a document.
double Checked(double v, std::string_view function) {
  // The message names the function. For example, ArcSin(2) gives asin(2) = NaN, so the run stops
  // with "\"ArcSin\": operación no válida".
  if (!std::isfinite(v)) Fail("\"" + std::string(function) + "\": operación no válida");
  return v;
}

// Rounds to an integer, halves to even, keeping the value as a real. Reals at or beyond
// 2^52 have no fraction left, so they are their own rounding (and no integer type has to
// hold them).
double RoundReal(double v) {
  // Non-finite values come back unchanged, so a later Checked can still stop the run on them.
  if (!std::isfinite(v) || std::fabs(v) >= 4503599627370496.0) return v;
  return static_cast<double>(RoundHalfEven(v));
}

// " x " and "X" both select the X axis. Any other text selects the inverse direction, which finds
// x from a given y.
bool AxisIsX(const std::string& axis) { return UpperAscii(TrimBlanks(axis)) == "X"; }

TGPointList Points(const Value& text) {
  TGPointList points;
  ParsePoints(text.s, points);
  return points;
}

}  // namespace

// The script's Windows-1252 text is converted to UTF-8. When the engine carries run settings, the
// message goes to their Inform; otherwise it goes to ShowMessage.
void Msg(ScriptEngine& e, Args a, Value&) {
  const std::string text = Cp1252ToUtf8(a[0].s);
  if (const ScriptSettings* settings = RunSettings(e)) settings->Inform(text);
  else ShowMessage(text);
}

// The chosen argument is returned whole, keeping its own type, which the "A" return type allows.
void Si(ScriptEngine&, Args a, Value& r) { r = a[0].b ? a[1] : a[2]; }

// Zero becomes 1.0, so the result can serve as a divisor. Any other value is returned as a real.
void NoCero(ScriptEngine&, Args a, Value& r) {
  const double x = Num(a[0]);
  r = Value::Float(x == 0 ? 1.0 : x);
}

void ArcTan(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::atan(Num(a[0]))); }
void ArcTan2(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::atan2(Num(a[0]), Num(a[1]))); }
void ArcSin(ScriptEngine&, Args a, Value& r) { r = Value::Float(Checked(std::asin(Num(a[0])), "ArcSin")); }
void ArcCos(ScriptEngine&, Args a, Value& r) { r = Value::Float(Checked(std::acos(Num(a[0])), "ArcCos")); }

// The original argument is returned, not its real form. On a tie, both Max and Min return the
// second argument.
void Max(ScriptEngine&, Args a, Value& r) { r = Num(a[0]) > Num(a[1]) ? a[0] : a[1]; }
void Min(ScriptEngine&, Args a, Value& r) { r = Num(a[0]) < Num(a[1]) ? a[0] : a[1]; }

void Mediana(ScriptEngine&, Args a, Value& r) {
  std::string text(TrimBlanks(a[0].s));
  if (text.empty()) {
    r = Value::Float(0);
    return;
  }
  // A closing comma makes the loop's last part end at a comma like every other part. For example,
  // "1,2,3" gives the parts "1", "2" and "3".
  if (text.back() != ',') text += ',';
  const char separator = CurrentLocale().decimalSeparator;
  std::vector<double> values;
  size_t start = 0;
  for (size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    const std::string part = text.substr(start, comma - start);
    double v = 0;
    if (!ParseDecimal(part, separator, v)) Fail("'" + Cp1252ToUtf8(part) + "' no es un número real válido");
    // Each value is inserted at its sorted place, so the list stays ascending. An equal value goes
    // after those already present.
    values.insert(std::upper_bound(values.begin(), values.end(), v), v);
    start = comma + 1;
  }
  const size_t n = values.size();
  // v(ceil((n + 1) / 2)) and v(floor((n + 1) / 2)), counted from 1.
  const size_t hi = (n + 2) / 2, lo = (n + 1) / 2;
  r = Value::Float((values[hi - 1] + values[lo - 1]) / 2);
}

void RedondeaDec(ScriptEngine&, Args a, Value& r) {
  const double x = Num(a[0]);
  // 10^n is rounded to an integer. For example, n = 2 gives 100; then x = 0.125 gives 12.5, which
  // rounds half to even to 12, so the result is 0.12.
  const double p = RoundReal(std::pow(10.0, static_cast<double>(a[1].i)));
  // A negative n makes p 0: the division has no result.
  r = Value::Float(Checked(RoundReal(x * p) / p, "RedondeaDec"));
}

void RedondeaMult(ScriptEngine&, Args a, Value& r) {
  const double x = Num(a[0]), m = Num(a[1]);
  // When m is zero, x is rounded to an integer. Otherwise the result is the nearest multiple of m.
  // For example, x = 7, m = 5 gives 1.4 → 1 → 5, and x = 7.5, m = 5 gives 1.5 → 2 → 10.
  r = Value::Float(m == 0 ? RoundReal(x) : Checked(RoundReal(x / m) * m, "RedondeaMult"));
}

void RedondeaBaja(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::floor(Num(a[0]))); }
void RedondeaAlza(ScriptEngine&, Args a, Value& r) { r = Value::Float(std::ceil(Num(a[0]))); }

void Regresion(ScriptEngine&, Args a, Value& r) {
  const TGPointList pts = Points(a[0]);
  const double v = Num(a[2]);
  // A least-squares line. The count is at least 1, so an empty list gives means of 0 instead of
  // dividing by zero.
  const double n = std::max<double>(1, static_cast<double>(pts.size()));
  double mx = 0, my = 0;
  for (const TGPoint& p : pts) {
    mx += p.X;
    my += p.Y;
  }
  mx /= n;
  my /= n;
  double sxy = 0, sxx = 0;
  for (const TGPoint& p : pts) {
    sxy += (p.X - mx) * (p.Y - my);
    sxx += (p.X - mx) * (p.X - mx);
  }
  // When all x values are equal, sxx is replaced by a tiny value so the slope stays finite.
  if (sxx == 0) sxx = 0.00001;
  double slope = sxy / sxx;
  const double intercept = my - slope * mx;
  // Worked example with points (0,1) and (1,3): the means are 0.5 and 2, sxy = 1 and sxx = 0.5, so
  // the slope is 2 and the intercept is 1. On the X axis, v = 2 gives 5. On the other axis, v = 5
  // gives 2, and a zero slope is taken as 1.
  if (AxisIsX(a[1].s)) {
    r = Value::Float(Checked(slope * v + intercept, "Regresion"));
  } else {
    if (slope == 0) slope = 1;
    r = Value::Float(Checked((v - intercept) / slope, "Regresion"));
  }
}

void Parabola(ScriptEngine&, Args a, Value& r) {
  const TGPointList pts = Points(a[0]);
  const double v = Num(a[2]);
  double s4 = 0, s3 = 0, s2 = 0, s1 = 0, tx2y = 0, txy = 0, ty = 0;
  for (const TGPoint& p : pts) {
    const double x2 = p.X * p.X;
    s4 += x2 * x2;
    s3 += x2 * p.X;
    s2 += x2;
    s1 += p.X;
    tx2y += x2 * p.Y;
    txy += p.X * p.Y;
    ty += p.Y;
  }
  // The augmented normal equations for y = qa·x² + b·x + c. Their sums of powers of x come from
  // the loop above.
  double m[3][4] = {{s4, s3, s2, tx2y}, {s3, s2, s1, txy}, {s2, s1, static_cast<double>(pts.size()), ty}};
  // Elimination without pivoting; each pivot row is scaled so that its diagonal counts as 1.
  for (int k = 0; k < 3; ++k) {
    if (m[k][k] != 0)
      for (int j = k + 1; j < 4; ++j) m[k][j] /= m[k][k];
    for (int i = k + 1; i < 3; ++i)
      for (int j = k + 1; j < 4; ++j) m[i][j] -= m[i][k] * m[k][j];
  }
  // Back substitution over the scaled rows gives c, then b, then qa.
  const double c = m[2][3];
  const double b = m[1][3] - m[1][2] * c;
  const double qa = m[0][3] - m[0][1] * b - m[0][2] * c;
  if (AxisIsX(a[1].s)) {
    r = Value::Float(Checked(qa * v * v + b * v + c, "Parabola"));
    return;
  }
  // On the other axis, the result is (√d − b) / (2·qa) with d = b² − 4·qa·c. A negative d gives
  // 9999.0 instead of stopping the run.
  const double d = b * b - 4 * qa * c;
  r = Value::Float(d >= 0 ? Checked((std::sqrt(d) - b) / (2 * qa), "Parabola") : 9999.0);
}

namespace {
std::unique_ptr<TGSpline> MakeSpline(const Value& points, const Value& type) {
  auto s = std::make_unique<TGSpline>();
  s->Points = Points(points);
  // The script's integer is clamped into the int32 range before it is narrowed, so a huge value
  // cannot wrap around.
  s->SplineType = static_cast<int32_t>(std::clamp<int64_t>(type.i, INT32_MIN, INT32_MAX));
  s->SetDirty(true);
  return s;
}
}  // namespace

// Each call builds a fresh spline from the point text and discards it afterwards; nothing is kept
// between calls.
void SplineMaxY(ScriptEngine&, Args a, Value& r) { r = Value::Float(MakeSpline(a[0], a[1])->MaxY()); }
void SplineX2Y(ScriptEngine&, Args a, Value& r) { r = Value::Float(MakeSpline(a[0], a[1])->ValueAtX(Num(a[2]))); }
void SplineY2X(ScriptEngine&, Args a, Value& r) { r = Value::Float(MakeSpline(a[0], a[1])->ValueAtY(Num(a[2]))); }

namespace {

// Registration order is part of the library's face: names defined by the standard library
// (attached first) win over these.
const script::FunctionReg kUtility[] = {
    {"Msg", Msg, "S", "V"},
    {"Si", Si, "B,A,A", "A"},
    {"NoCero", NoCero, "N", "N"},
    {"ArcTan", ArcTan, "N", "F"},
    {"ArcTan2", ArcTan2, "N,N", "F"},
    {"ArcSin", ArcSin, "N", "F"},
    {"ArcCos", ArcCos, "N", "F"},
    {"Max", Max, "N,N", "N"},
    {"Min", Min, "N,N", "N"},
    {"Mediana", Mediana, "S", "F"},
    {"RedondeaDec", RedondeaDec, "F,I", "F"},
    {"RedondeaMult", RedondeaMult, "F,F", "F"},
    {"RedondeaBaja", RedondeaBaja, "F", "F"},
    {"RedondeaAlza", RedondeaAlza, "F", "F"},
    {"Regresion", Regresion, "S,S,N", "F"},
    {"Parabola", Parabola, "S,S,N", "F"},
    {"SplineMaxY", SplineMaxY, "S,I", "F"},
    {"SplineX2Y", SplineX2Y, "S,I,F", "F"},
    {"SplineY2X", SplineY2X, "S,I,F", "F"},
    {"StrToFloat", StrToFloat, "S", "F"},
    {"Trim", Trim, "S", "S"},
    {"Len", Len, "S", "I"},
    {"LimpiaLNum", LimpiaLNum, "S", "S"},
    {"FormatMoney", FormatMoney, "F,I,S", "S"},
    {"LimpiaMoneda", LimpiaMoneda, "S", "S"},
    {"QuotedStr", QuotedStr, "S", "S"},
    {"HayFichero", HayFichero, "S", "B"},
    {"LeeFichero", LeeFichero, "S,I", "S"},
    {"LeeFicInicio", LeeFicInicio, "S,S", "S"},
    {"GrabaFichero", GrabaFichero, "S,S", "B"},
    {"StrToDate", StrToDate, "S", "F"},
    {"DateToTxt", DateToTxt, "F", "S"},
    {"DateToMes", DateToMes, "F", "S"},
    {"EurosALetras", EurosALetras, "N", "S"},
    {"EurosALetrasCat", EurosALetrasCat, "N", "S"},
    {"Reemplaza", Reemplaza, "S,S,S", "S"},
    {"VarTxt", VarTxt, "I", "A"},
    {"VarCount", VarCount, "", "I"},
    {"HCalcLeer", HCalcLeer, "S", "B"},
    {"HCalcHoja", HCalcHoja, "S", "B"},
    {"HCalcCelda", HCalcCelda, "I,I", "S"},
};

}  // namespace
}  // namespace vxlib

// The table is built once, on first use, and the same Library is returned to every engine.
const script::Library& UtilityLibrary() {
  static const script::Library lib("TdwsVXLib", vxlib::kUtility);
  return lib;
}

namespace {
// The engine's per-key state holds the settings pointer. Only the address of kHostSettingsKey
// serves as the key; its value plays no part.
struct HostSettings : script::LibraryState {
  const ScriptSettings* settings = nullptr;
};
constexpr char kHostSettingsKey = 0;
}  // namespace

// The standard library is attached before this one so that its names win. The settings pointer is
// stored, not copied, so it must stay valid while the engine runs. The memory limit is set only
// when the settings carry a run.
void AttachUtilityLibraries(script::ScriptEngine& engine, const ScriptSettings* settings) {
  engine.Attach(script::StandardLibrary());
  engine.Attach(UtilityLibrary());
  engine.State<HostSettings>(&kHostSettingsKey).settings = settings;
  if (settings && settings->run) engine.SetHeldMemoryLimit(settings->run->budget.Limits().engineMemory);
}

const ScriptSettings* RunSettings(script::ScriptEngine& engine) {
  // This is null when the engine has no such state, which happens when AttachUtilityLibraries was
  // never called on it, or when a null pointer was attached.
  const auto* host = static_cast<HostSettings*>(engine.FindState(&kHostSettingsKey));
  return host ? host->settings : nullptr;
}

}  // namespace pel
