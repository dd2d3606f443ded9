/*
 * Holds a chart function's data points in data coordinates and a Kind string that picks how they
 * are drawn: as marks, polyline, polygon, spline, polynomial, parabola or regression line. Once
 * SetChart has given it a chart, Recalculate rebuilds every member of MemberGroup from scratch.
 * The curve object comes first, mapped to paper by the chart, followed by point marks, marker
 * lines and coordinate labels; the whole group is then turned by the chart's angle. ComputeRange
 * supplies the data extent the chart scales to. Records are written field by field and read back
 * until a closing "[/" line.
 */
#include "objects/GFuncion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "drawing/Glaser.h"
#include "format/VXStreams.h"
#include "objects/Context.h"
#include "objects/GCurves.h"
#include "objects/GGrafica.h"
#include "objects/GPrimitives.h"
#include "support/Encoding.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

// A line starting with this ends the record, so reading stops taking fields when it sees one.
constexpr std::string_view kClosingPrefix = "[/";
// The default kind; an empty Kind reads as this.
constexpr std::string_view kPoints = "PUNTOS";
// Half the width given to a range of a single value.
constexpr double kOneValueRange = 0.001;
// Marker lines run in the chart's marker colour with this pen.
constexpr int32_t kMarkerPenWidth = 2;
// Decimals of the data points in records.
constexpr int kDataDecimals = 6;
constexpr int32_t kFunctionFontSize = 30;

std::string WithDecimalSeparator(std::string text) {
  std::replace(text.begin(), text.end(), '.', CurrentLocale().decimalSeparator);
  return text;
}

// "%2.2f" with the user's decimal separator.
std::string TwoDecimals(double v) {
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%2.2f", v);
  return WithDecimalSeparator(buffer);
}

// v rounded to `decimals` in the general real format with the user's separator.
std::string Rounded(double v, int32_t decimals) {
  // Decimals are clamped to 0..15; e.g. Rounded(3.14159, 2) scales by 100, rounds 314.159 to 314
  // and gives 3.14. If the rounded value is not finite, v itself is written.
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 15));
  const double r = static_cast<double>(RoundHalfEven(v * scale)) / scale;
  return WithDecimalSeparator(FloatToText(std::isfinite(r) ? r : v));
}

}  // namespace

TGFuncion::TGFuncion() : TGFuncion(std::string(kPoints)) {}

TGFuncion::TGFuncion(const std::string& kind) : TGSuper(0, 0, 1, 1) {
  // A bare "SPLINE" is stored as SPLINE0; SetKind uppercases every kind.
  SetKind(UpperAscii(kind) == "SPLINE" ? "SPLINE0" : kind);
  SetFontSize(kFunctionFontSize);
}

TGFuncion::~TGFuncion() {
  // Marks the chart for recalculation, because this function no longer takes part in it.
  if (Chart) Chart->SetDirty(true);
}

void TGFuncion::SetKind(const std::string& kind) { Kind = UpperAscii(kind); }

std::string TGFuncion::GetKind() const { return Kind.empty() ? std::string(kPoints) : Kind; }

// "POLINOMIO" maps to kSplinePolynomial, and "SPLINE" plus a digit maps to that digit, e.g.
// "SPLINE2" gives 2 and "SPLINE12" gives 1. Plain "SPLINE" or a non-digit suffix gives 0, and any
// other kind gives -1.
int TGFuncion::SplineKindType() const {
  const std::string kind = GetKind();
  if (kind == "POLINOMIO") return kSplinePolynomial;
  if (!kind.starts_with("SPLINE")) return -1;
  return kind.size() > 6 && kind[6] >= '0' && kind[6] <= '9' ? kind[6] - '0' : 0;
}

void TGFuncion::SetChart(TGGrafica* chart) {
  // A null chart is ignored and the previous chart is kept.
  if (!chart) return;
  Chart = chart;
  SetFontName(chart->GetFontName());
  chart->SetDirty(true);
  SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Range and statistics

void TGFuncion::ComputeRange() {
  const int splineType = SplineKindType();
  // Spline kinds take the bounds of a sampled curve, because the curve can swing beyond the data
  // points.
  if (splineType >= 0 && Data.size() >= 2) {
    // The curve swings between the points; its whole sampled course must fit the plot.
    TGSpline curve;
    curve.SplineType = splineType;
    curve.Points = Data;
    curve.Recalculate();
    XMin = curve.BoundMinX, XMax = curve.BoundMaxX;
    YMin = curve.BoundMinY, YMax = curve.BoundMaxY;
  } else if (!Data.empty()) {
    XMin = XMax = Data[0].X;
    YMin = YMax = Data[0].Y;
    for (const TGPoint& p : Data) {
      XMin = std::min(XMin, p.X), XMax = std::max(XMax, p.X);
      YMin = std::min(YMin, p.Y), YMax = std::max(YMax, p.Y);
    }
  }
  // A single value is widened so the range is never empty, e.g. every x = 5 gives 4.999..5.001.
  if (XMax == XMin) XMax += kOneValueRange, XMin -= kOneValueRange;
  if (YMax == YMin) YMax += kOneValueRange, YMin -= kOneValueRange;
}

std::string TGFuncion::StatsText() const {
  if (Data.empty()) return {};
  const auto n = static_cast<double>(Data.size());
  double sum = 0;
  for (const TGPoint& p : Data) sum += p.Y;
  const double mean = sum / n;
  double squares = 0;
  for (const TGPoint& p : Data) squares += (mean - p.Y) * (mean - p.Y);
  // This is the sample variance over n-1, but one point divides by 1. The coefficient divides by
  // the mean only when it is at least 1. Example: y = 2 and 4 give mean 3, variance 2, sd 1.41,
  // coefficient 0.47.
  const double variance = squares / std::max(1.0, n - 1);
  const double sd = std::sqrt(variance);
  const double coefficient = sd / std::max(mean, 1.0);
  return "Media :" + TwoDecimals(mean) + " +/- " + TwoDecimals(sd) + ", Varianza: " +
         TwoDecimals(variance) + Doc(", Coef. variación: ") + TwoDecimals(coefficient);
}

// ---------------------------------------------------------------------------------------
// Recalculation

void TGFuncion::Recalculate() {
  // Without a chart nothing is rebuilt and the function stays dirty.
  if (!Chart) return;
  // The chart recalculates first, so PlotArea and DataToPaper reflect its current ranges.
  if (Chart->Dirty) Chart->Recalculate();
  SetDirty(false);
  MemberGroup->ClearChildren();

  const std::string kind = GetKind();
  const TPlotArea area = Chart->PlotArea();
  std::unique_ptr<TGObjeto> curve;
  if (kind == "POLILINEA") {
    curve = std::make_unique<TGPolilinea>();
  } else if (kind == "POLIGONO") {
    curve = std::make_unique<TGPoligono>();
  } else if (kind == "SPLINE0" || kind == "SPLINE1" || kind == "SPLINE2" || kind == "POLINOMIO") {
    auto spline = std::make_unique<TGSpline>();
    spline->SplineType = SplineKindType();
    curve = std::move(spline);
  } else if (kind == "PARABOLA" || kind == "RECTA") {
    if (kind == "PARABOLA") curve = std::make_unique<TGParabola>();
    else curve = std::make_unique<TGRecta>();
    // Points 0 and 1 are the plot corners that form the fit window; the data appended after them
    // are the points being fitted.
    curve->Points = {{area.Left, area.Top},
                     {area.Left + Chart->PlotWidth(), area.Top + Chart->PlotHeight()}};
  } else {
    Kind = kPoints;
  }
  // In points mode a mark is made for each datum even with MarkPoints off, hidden but carrying the
  // function's style.
  const bool points = !curve;
  TGObjeto* curveObject = curve ? MemberGroup->AddChild(std::move(curve)) : nullptr;

  for (const TGPoint& d : Data) {
    const TGPoint at = Chart->DataToPaper(d.X, d.Y);
    if (curveObject) curveObject->Points.push_back(at);
    if (MarkPoints || points) {
      auto mark = std::make_unique<TGPunto>(at.X, at.Y);
      mark->Hidden = !MarkPoints;
      TGObjeto* added = MemberGroup->AddChild(std::move(mark));
      if (points) CopyStyle(*this, *added);
    }
    if (VerticalLines) {
      // With both flags, the two lines meet at the point, drawing an L from the axes rather than
      // crossing the whole plot.
      const double from = HorizontalLines ? at.Y : area.Top;
      auto line = std::make_unique<TGLinea>(at.X, from, at.X, area.Bottom);
      line->Pen = {Chart->MarkerColor, kMarkerPenWidth, kPenSolid};
      MemberGroup->AddChild(std::move(line));
    }
    if (HorizontalLines) {
      const double to = VerticalLines ? at.X : area.Right;
      auto line = std::make_unique<TGLinea>(area.Left, at.Y, to, at.Y);
      line->Pen = {Chart->MarkerColor, kMarkerPenWidth, kPenSolid};
      MemberGroup->AddChild(std::move(line));
    }
    if (LabelCoords || !PointText.empty()) AddLabel(d.X, d.Y, at);
  }

  const double angle = Chart->RoundedAngle();
  if (angle != 0) MemberGroup->Transform(Chart->OriginX(), Chart->OriginY(), angle, 1, 1);
  // The curve object is the group's first child when there is one (the group may have
  // replaced it by its turned form).
  if (!points && MemberGroup->ChildCount() > 0) CopyStyle(*this, *MemberGroup->Child(0));
  if (MemberGroup->ChildCount() > 0) MemberGroup->Child(0)->SetDirty(true);
}

void TGFuncion::AddLabel(double x, double y, const TGPoint& at) {
  // Both flags or neither give "(x,y)", vertical only gives x, and horizontal only gives y; each
  // comes with the chart's units after PointText.
  const bool v = VerticalLines, h = HorizontalLines;
  std::string text = PointText;
  if (LabelCoords) {
    if (v == h) text += "(";
    if (!(h && !v)) text += Rounded(x, XDecimals) + Chart->XUnits;
    if (v == h) text += ",";
    if (!(v && !h)) text += Rounded(y, YDecimals) + Chart->YUnits;
    if (v == h) text += ")";
  }
  const TPlotArea area = Chart->PlotArea();
  int32_t alignment = 0;
  TGPoint anchor{at.X + 0.05, at.Y};
  bool upright = false;
  // Vertical-only labels sit above the plot at the line's x; horizontal-only labels sit right of
  // the plot; otherwise labels sit just right of the point.
  if (v && !h) {
    alignment = 1;
    anchor = {at.X, area.Top - 0.05};
    upright = Chart->PercentY;
  } else if (h && !v) {
    anchor = {area.Right + 0.05, at.Y};
  }
  // The upright anchor shifts by FontSize/400 cm, e.g. 0.075 cm at size 30.
  if (upright) anchor.X += FontSize / 400;

  auto label = std::make_unique<TGTexto>(alignment, anchor.X, anchor.Y, text);
  label->SetOwner(Owner);
  label->SetFontName(GetFontName());
  label->SetFontSize(GetFontSize());
  label->SetColor(Chart->InnerTextColor);
  if (upright) {
    label->SetAlignment(0);
    label->SetFontSize(RoundHalfEven32(GetFontSize() * 0.8));
    // Upright labels use 80% of the font and are turned a quarter turn about their anchor.
    label->Transform(anchor.X, anchor.Y, -std::numbers::pi / 2, 1, 1);
  }
  // The group is turned by the chart's angle afterwards, so the label gets only the extra angle of
  // the function.
  const double difference = RoundedAngle() - Chart->RoundedAngle();
  if (difference != 0) label->Transform(at.X, at.Y, difference, 1, 1);
  MemberGroup->AddChild(std::move(label));
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGFuncion::Draw(TGLaser& surface) {
  if (!Chart || Hidden) return;
  // A points function with no marks, lines or labels has nothing to draw.
  if (GetKind() == kPoints && !MarkPoints && !VerticalLines && !HorizontalLines &&
      PointText.empty() && !LabelCoords)
    return;
  // The rebuilt objects are the function's drawing, not an outline of it.
  const int fast = surface.FastDraw;
  // FastDraw is restored after drawing, even when an exception passes through.
  surface.FastDraw = 0;
  try {
    TGSuper::Draw(surface);
  } catch (...) {
    surface.FastDraw = fast;
    throw;
  }
  surface.FastDraw = fast;
}

// ---------------------------------------------------------------------------------------
// Record

void TGFuncion::SaveToStream(TStream& s) {
  // CreateFromStream reads the fields in this same order.
  WriteLine(s, ObjectTagLine(Tag()));
  WriteCommon(s);
  WriteFloat(s, RoundedAngle());
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteLine(s, GetKind());
  WriteLine(s, FormatPoints(Data, kDataDecimals, false, false));
  for (bool flag : {MarkPoints, LabelCoords, VerticalLines, HorizontalLines})
    WriteInteger(s, flag ? 1 : 0);
  WriteLine(s, PointText);
  WriteInteger(s, XDecimals);
  WriteInteger(s, YDecimals);
  WriteLine(s, "[/" + std::string(ObjectTagName(Tag())) + "]");
}

void TGFuncion::CreateFromStream(TStream& s) {
  ReadCommon(s);
  // Each field is read only while a line remains that is not the closing tag, so a shorter record
  // leaves the remaining members unchanged.
  auto field = [&] { return !AtEndOfStream(s) && !PeekLine(s).starts_with(kClosingPrefix); };
  if (field()) Angle = ReadFloat(s);
  if (field()) SetFontSize(ReadInteger(s));
  if (field()) SetColor(ReadInteger(s));
  if (field()) SetFontName(ReadLine(s));
  if (field()) SetKind(ReadLine(s));
  if (field()) ParsePoints(ReadLine(s), Data);
  for (bool* flag : {&MarkPoints, &LabelCoords, &VerticalLines, &HorizontalLines})
    if (field()) *flag = ReadInteger(s) == 1;
  if (field()) PointText = ReadLine(s);
  if (field()) XDecimals = ReadInteger(s);
  if (field()) YDecimals = ReadInteger(s);
  SetDirty(true);
  // Any unread trailing fields are skipped up to the closing line.
  SkipToLine(s, kClosingPrefix);
}

// ---------------------------------------------------------------------------------------
// Variables, sorting and fading

bool TGFuncion::ApplyVariables(const std::vector<std::string>& names,
                               const std::vector<std::string>& values, bool useTemplate,
                               bool ignoreCase) {
  bool changed = TGSuper::ApplyVariables(names, values, useTemplate, ignoreCase);
  // A non-empty evaluated points expression replaces Data and recalculates the chart at once; this
  // alone does not set `changed`.
  if (useTemplate && !PointsExpr().empty()) {
    std::string text = UpperAscii(PointsExpr());
    Services().EvaluateTemplate(text, names, values, true, BlockNumbers::Point);
    if (!text.empty()) {
      ParsePoints(text, Data);
      SetDirty(true);
      if (Chart) {
        Chart->SetDirty(true);
        Chart->Recalculate();
      }
    }
  }
  // `changed` is set when the template substitution reports a change to PointText.
  if (Services().EvaluateTemplate(PointText, names, values, ignoreCase, BlockNumbers::UserLocale))
    changed = true;
  return changed;
}

void TGFuncion::SortPointsByX() {
  // The sort is stable, so points with equal X keep their order.
  std::stable_sort(Data.begin(), Data.end(), [](const TGPoint& a, const TGPoint& b) { return a.X < b.X; });
  SetDirty(true);
}

void TGFuncion::SortPointsByY() {
  std::stable_sort(Data.begin(), Data.end(), [](const TGPoint& a, const TGPoint& b) { return a.Y < b.Y; });
  SetDirty(true);
}

void TGFuncion::Fade(bool on) {
  TGSuper::Fade(on);
  if (!on) return;
  LabelCoords = VerticalLines = HorizontalLines = false;
  PointText.clear();
  // The data lie down on the straight line through the function's own frame.
  const double minX = TGObjeto::MinX(), maxX = TGObjeto::MaxX();
  const double minY = TGObjeto::MinY(), height = TGObjeto::MaxY() - minY;
  const double width = maxX - minX == 0 ? 1 : maxX - minX;
  // The data fall on a line from (minX, maxY) to (maxX, minY) of the object's frame; e.g. with x
  // 0..4 and y 1..3, x = 1 gets y = 2·3/4 + 1 = 2.5. A zero width counts as 1.
  for (TGPoint& p : Data) p.Y = height * (maxX - p.X) / width + minY;
  SetDirty(true);
}

}  // namespace pel
