// The drawing library's charts: their functions (data series), axes, colours, steps and
// margins.
#include <algorithm>
#include <iterator>
#include <memory>

#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "scripting/Calculator.h"
#include "scripting/DrawingLibFunctions.h"
#include "support/Messages.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel::drawlib {

namespace {

// Null when the handle is 0, when the index names no object in Block, or when that object is not a
// chart; each chart-only function below returns silently on null.
TGGrafica* ChartAt(ScriptEngine& e, Args a, std::string_view function) {
  return dynamic_cast<TGGrafica*>(ObjectAt(CalcOf(e, a[0], function), a[1]));
}

// ModColorGraf's colours: the trimmed text as a real in the user's format, rounded; 0 when
// it does not read.
int32_t LenientColour(const std::string& text) {
  // Reads with the user's decimal separator only, unlike Dibuja's either-separator reading; text
  // that does not parse gives colour 0 rather than an error.
  double v = 0;
  if (!ParseDecimal(TrimBlanks(text), CurrentLocale().decimalSeparator, v)) return 0;
  return RoundHalfEven32(v);
}

// Margins are percentages clamped to 0..45, so 60 becomes 45 and -3 becomes 0.
int32_t MarginPercent(const Value& v) { return static_cast<int32_t>(std::clamp<int64_t>(v.i, 0, 45)); }

}  // namespace

void AddPtoFun(ScriptEngine& e, Args a, Value&) {
  TGObjeto* chart = ObjectAt(CalcOf(e, a[0], "AddPtoFun"), a[1]);
  // MemberAt yields null for a null or non-composite object, so a bad object or member index ends
  // here with nothing changed; a[3] and a[4] are the point's x and y.
  auto* function = dynamic_cast<TGFuncion*>(MemberAt(chart, a[2]));
  if (!function) return;
  function->Data.push_back({a[3].f, a[4].f});
  // The chart takes its data range from its functions when it recalculates.
  function->SetDirty(true);
  chart->SetDirty(true);
}

void PonFuncion(ScriptEngine& e, Args a, Value& r) {
  TGCalc* calc = CalcOf(e, a[0], "PonFuncion");
  // 0 is the result on every path that adds nothing: no calculator, an object that is not a chart,
  // or a spent object budget.
  r = Value::Integer(0);
  if (!calc) return;
  auto* chart = dynamic_cast<TGGrafica*>(ObjectAt(calc, a[1]));
  if (!chart) {
    Show(e, "Intentas añadir una nueva función\ra un objeto que no es una Grafica.\rRevisa las instrucciones "
         "\"PonFuncion\"\rdentro de la calculadora \"" + NoTr(NameOf(calc)) + "\".");
    return;
  }
  // Both texts are charged to the run's memory; past the object limit the function is not created
  // and the result stays 0.
  if (!TakeObject(e, a[2].s.size() + a[3].s.size())) return;
  auto function = std::make_unique<TGFuncion>(a[3].s);
  // A colour, width or fill that is no integer ends the run; the function is not added.
  if (!a[4].s.empty()) function->SetColor(StrictInteger(a[4].s));
  if (!a[5].s.empty()) function->SetPenWidth(StrictInteger(a[5].s));
  if (!a[6].s.empty()) {
    function->SetFilled(true);
    function->SetFillColor(StrictInteger(a[6].s));
  }
  TGFuncion* added = chart->AddFunction(std::move(function));
  // The points come from the third argument and are parsed into the function only after it has
  // joined the chart; the constructor takes the fourth argument.
  ParsePoints(a[2].s, added->Data);
  added->SetDirty(true);
  chart->SetDirty(true);
  // The result is the chart's member count less one; AddPtoFun and ModFuncion take this index as
  // their member argument.
  r = Value::Integer(chart->MemberGroup->ChildCount() - 1);
}

void ModGrafica(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModGrafica");
  if (!chart) return;
  // Arguments 2 to 5 are the X and Y legends and units; 6 to 9 are the log and inverted flags for
  // X, then Y.
  chart->SetXLegend(a[2].s);
  chart->SetYLegend(a[3].s);
  chart->XUnits = a[4].s;
  chart->YUnits = a[5].s;
  chart->XLog = a[6].b;
  chart->YLog = a[7].b;
  chart->XInverted = a[8].b;
  chart->YInverted = a[9].b;
}

void ModColorGraf(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModColorGraf");
  if (!chart) return;
  // The order matches arguments 2 to 7; an empty text leaves that colour unchanged.
  int32_t* targets[] = {&chart->MarkerColor, &chart->OuterTextColor, &chart->InnerTextColor,
                        &chart->Grid10Color, &chart->Grid5Color,     &chart->GridColor};
  for (size_t k = 0; k < std::size(targets); ++k)
    if (!a[2 + k].s.empty()) *targets[k] = LenientColour(a[2 + k].s);
  chart->SetDirty(true);
}

void ModEscala(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModEscala");
  if (!chart) return;
  // Steps are stored exactly as given, with no range check.
  chart->XStep = a[2].f;
  chart->YStep = a[3].f;
  chart->SetDirty(true);
}

void ModGrafMarg(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModGrafMarg");
  if (!chart) return;
  // One value sets the margins of both axes.
  chart->XMarginPct = MarginPercent(a[2]);
  chart->YMarginPct = MarginPercent(a[2]);
  chart->SetDirty(true);
}

void ModGrafMargX(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModGrafMargX");
  if (!chart) return;
  chart->XMarginPct = MarginPercent(a[2]);
  chart->SetDirty(true);
}

void ModGrafMargY(ScriptEngine& e, Args a, Value&) {
  TGGrafica* chart = ChartAt(e, a, "ModGrafMargY");
  if (!chart) return;
  chart->YMarginPct = MarginPercent(a[2]);
  chart->SetDirty(true);
}

void ModFuncion(ScriptEngine& e, Args a, Value&) {
  TGObjeto* chart = ObjectAt(CalcOf(e, a[0], "ModFuncion"), a[1]);
  auto* function = dynamic_cast<TGFuncion*>(MemberAt(chart, a[2]));
  if (!function) return;
  // Argument 3 is the kind text, 4 to 6 the point and line marking flags, 7 the point text and 8
  // the coordinate-label flag.
  function->SetKind(a[3].s);
  function->MarkPoints = a[4].b;
  function->VerticalLines = a[5].b;
  function->HorizontalLines = a[6].b;
  function->PointText = a[7].s;
  function->LabelCoords = a[8].b;
  function->SetDirty(true);
  chart->SetDirty(true);
}

}  // namespace pel::drawlib
