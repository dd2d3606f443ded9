/*
 * Lays out a chart and maps its data onto the paper. Every layout quantity is recomputed from the
 * current fields on each call. Recalculate collects the data ranges (XMin..YMax) from the
 * functions, keeps or creates the one scale in the generated group, and marks everything dirty.
 * The functions then call DataToPaper, which reads those ranges, so the ranges are only current
 * after Recalculate. Draw shows the scale and the functions through the base composite, then the
 * title, legends and statistics as temporary memos. The record reads back in the order it is
 * written: head fields, the member group, then a tail whose fields may be missing.
 */
#include "objects/GGrafica.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "drawing/Glaser.h"
#include "format/VXStreams.h"
#include "objects/Context.h"
#include "objects/GEscala.h"
#include "objects/GFuncion.h"
#include "objects/GMemo.h"
#include "support/Encoding.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// Marks any closing line; field() stops at it, and CreateFromStream skips to it at the end.
constexpr std::string_view kClosingPrefix = "[/";
// On a logarithmic axis values below this stand at it.
constexpr double kLogFloor = 0.0001;
// The smallest plot a chart keeps, cm each way.
constexpr double kMinPlot = 1.0;

double Clamp(double v, double lo, double hi) { return std::min(std::max(v, lo), hi); }

// One axis of the mapping: where a data value stands along the plot, measured from the
// low edge of the plot area.
double AxisOffset(double v, bool log, double minV, double maxV, double inner, double gapCm,
                  bool inverted) {
  // Example of a linear axis with min 0, max 10, inner 8 and gap 0.4: v = 5 gives scale 0.8 and d
  // = 4; the gap is dropped because the axis starts at 0, so the result is 4. Inverted, the same
  // values give 0.4 + 8 - 4 = 4.4. On a log axis the natural logarithms of the floored values are
  // used.
  auto u = [log](double value) { return log ? std::log(std::max(kLogFloor, value)) : value; };
  const double lo = u(minV), hi = u(maxV);
  // A range of one value would divide by zero; it maps with scale 1 instead.
  const double scale = hi == lo ? 1 : inner / (hi - lo);
  const double d = (u(v) - lo) * scale;
  // No gap is left on the side where the data bound is exactly 0.
  const double gap = (minV == 0 && !inverted) || (maxV == 0 && inverted) ? 0 : gapCm;
  return gap + (inverted ? inner - d : d);
}

std::string ClosingLine(ObjectTag tag) { return "[/" + std::string(ObjectTagName(tag)) + "]"; }

// Reads the group record that comes next; a record cut short gives an empty group.
std::unique_ptr<TGGrupo> ReadGroup(TStream& s, ObjectOwner* owner) {
  // The group is always made and owned. If the next line is not a group tag, nothing is consumed.
  auto group = std::make_unique<TGGrupo>();
  group->SetOwner(owner);
  if (PeekLine(s) == ObjectTagLine(ObjectTag::Grupo)) group->CreateFromStream(s);
  return group;
}

// A text memo of the chart's outer texts, drawn once and discarded.
std::unique_ptr<TGMemo> OuterMemo(TGGrafica& chart, double x, double y, double w, double h,
                                  std::vector<std::string> lines, int32_t fontSize) {
  // A box given no room keeps the memo's minimum size rather than turning inside out.
  auto memo = std::make_unique<TGMemo>(1, x, y, std::max(w, 0.0), std::max(h, 0.0), &lines);
  memo->SetOwner(chart.Owner);
  // VAlign 1 with shrink auto-size, so long text gets smaller rather than spilling out of its
  // margin box.
  memo->VAlign = 1;
  memo->AutoSize = kAutoSizeShrink;
  memo->SetFontName(chart.GetFontName());
  memo->SetFontSize(fontSize);
  memo->SetColor(chart.OuterTextColor);
  return memo;
}

}  // namespace

TGGrafica::TGGrafica() : TGGrafica(0, 0, 1, 1) {}

// Turning off style propagation and generated-object clearing keeps the functions' own styles and
// the scale between recalculations.
TGGrafica::TGGrafica(double x0, double y0, double x1, double y1)
    : TGSuper(x0, y0, x1, y1), Title("Grafica"), XLegend("Eje X"), YLegend("Eje Y") {
  SetFilled(true);
  SetPenWidth(3);
  PropagateStyle = false;
  ClearGenerated = false;
  SetDirty(true);
}

// Clearing each back-pointer lets a function's destructor see it no longer stands in this chart,
// so it does not reach into a chart being destroyed.
TGGrafica::~TGGrafica() {
  for (TGFuncion* f : Functions())
    if (f->Chart == this) f->Chart = nullptr;
  if (TGEscala* scale = Scale()) scale->Chart = nullptr;
}

void TGGrafica::SetTitle(const std::string& text) {
  Title = text;
  SetDirty(true);
}

void TGGrafica::SetXLegend(const std::string& text) {
  XLegend = text;
  SetDirty(true);
}

void TGGrafica::SetYLegend(const std::string& text) {
  YLegend = text;
  SetDirty(true);
}

// Only a real change marks the chart dirty.
void TGGrafica::SetShowStats(bool on) {
  if (ShowStats == on) return;
  ShowStats = on;
  SetDirty(true);
}

void TGGrafica::SetStatsAbove(bool on) {
  if (StatsAbove == on) return;
  StatsAbove = on;
  SetDirty(true);
}

TGFuncion* TGGrafica::AddFunction(std::unique_ptr<TGFuncion> function) {
  // The pointer is taken before the move empties the unique_ptr. SetChart then finds the function
  // already among the members and does not add it twice.
  TGFuncion* added = function.get();
  MemberGroup->AddChild(std::move(function));
  added->SetChart(this);
  return added;
}

std::vector<TGFuncion*> TGGrafica::Functions() const {
  std::vector<TGFuncion*> functions;
  // Members that are not functions are skipped. A fresh vector is built on every call, including
  // every layout query.
  for (const auto& member : MemberGroup->Children)
    if (auto* f = dynamic_cast<TGFuncion*>(member.get())) functions.push_back(f);
  return functions;
}

TGEscala* TGGrafica::Scale() const {
  // The first TGEscala among the generated objects; there is normally only the one made by
  // Recalculate.
  for (const auto& generated : GeneratedGroup->Children)
    if (auto* scale = dynamic_cast<TGEscala*>(generated.get())) return scale;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Layout

double TGGrafica::XScaleSpace() const { return XStep < 0 ? 0 : 0.4; }
// A negative step gives no room for tick labels on that axis.
double TGGrafica::YScaleSpace() const { return YStep < 0 ? 0 : 0.8; }
double TGGrafica::XLegendSpace() const {
  // Ten percent of the chart height, clamped; for example, YLength 3 gives 0.3 and YLength 10
  // gives 0.4.
  return XLegend.empty() ? 0 : Clamp(YLength * 0.1, 0.2, 0.4);
}
double TGGrafica::YLegendSpace() const {
  return YLegend.empty() ? 0 : Clamp(XLength * 0.1, 0.2, 0.4);
}
double TGGrafica::StatsSpace() const {
  // Computed even when statistics are off; callers add it only under ShowStats. Example: YLength 5
  // with 3 functions gives 0.5 * 3 = 1.5, capped to 1.0.
  const auto n = static_cast<double>(Functions().size());
  return std::min(std::max(YLength * 0.1, 0.2) * n, 1.0);
}
double TGGrafica::TitleHeight() const {
  return Title.empty() ? 0 : Clamp(YLength * 0.15, 0.2, 0.6);
}
double TGGrafica::LeftMargin() const { return YScaleSpace() + YLegendSpace(); }
double TGGrafica::BottomMargin() const {
  return XLegendSpace() + XScaleSpace() + (ShowStats && !StatsAbove ? StatsSpace() : 0);
}

// Both flags must match exactly, so a function with both vertical and horizontal lines counts for
// neither margin.
bool TGGrafica::SomeFunction(bool vertical, bool horizontal) const {
  for (TGFuncion* f : Functions())
    if (f->VerticalLines == vertical && f->HorizontalLines == horizontal) return true;
  return false;
}

// Labels of horizontal marker lines stand right of the plot, those of vertical ones above.
double TGGrafica::RightMargin() const { return SomeFunction(false, true) ? 0.6 : 0; }
double TGGrafica::TopBlock() const {
  return TitleHeight() + (ShowStats && StatsAbove ? StatsSpace() : 0);
}
double TGGrafica::TopMargin() const { return TopBlock() + (SomeFunction(true, false) ? 0.3 : 0); }
// This can go negative on a small chart; Recalculate grows the chart until it is at least
// kMinPlot.
double TGGrafica::PlotWidth() const { return XLength - LeftMargin() - RightMargin(); }
double TGGrafica::PlotHeight() const { return YLength - BottomMargin() - TopMargin(); }
double TGGrafica::XMarginCm() const { return PlotWidth() / 100 * XMarginPct; }
// Under PercentY the y axis has no gap at all.
double TGGrafica::YMarginCm() const { return PercentY ? 0 : PlotHeight() / 100 * YMarginPct; }

double TGGrafica::InnerPlotWidth() const {
  // A gap is kept only at a bound that is not exactly 0 (low side) or 100 (high side). Example:
  // PlotWidth 10 with 5 % gives 0.5 cm; XMin 2 and XMax 50 leave two gaps, so the inner width is
  // 9.
  const int gaps = (XMin == 0 ? 0 : 1) + (XMax == 100 ? 0 : 1);
  return PlotWidth() - gaps * XMarginCm();
}

double TGGrafica::InnerPlotHeight() const {
  const int gaps = (YMin == 0 ? 0 : 1) + (YMax == 100 ? 0 : 1);
  return PlotHeight() - gaps * YMarginCm();
}

TPlotArea TGGrafica::PlotArea() const {
  return {OriginX() + LeftMargin(), OriginY() + TopMargin(), OriginX() + XLength - RightMargin(),
          OriginY() + YLength - BottomMargin()};
}

TGPoint TGGrafica::DataToPaper(double x, double y) const {
  const double dx = AxisOffset(x, XLog, XMin, XMax, InnerPlotWidth(), XMarginCm(), XInverted);
  const double dy = AxisOffset(y, YLog, YMin, YMax, InnerPlotHeight(), YMarginCm(), YInverted);
  // Paper y grows downward, so the y offset is subtracted from the bottom edge of the plot.
  return {OriginX() + LeftMargin() + dx, OriginY() + YLength - BottomMargin() - dy};
}

// ---------------------------------------------------------------------------------------
// Recalculation

void TGGrafica::Recalculate() {
  const std::vector<TGFuncion*> functions = Functions();
  // Without functions nothing is recalculated, and the dirty flag stays set.
  if (functions.empty()) return;
  TGSuper::Recalculate();
  // Example: LeftMargin 1.2, RightMargin 0 and XLength 1.5 give a plot 0.3 wide. The new width is
  // max(1.2 + 1 + 0, 1.5) = 2.2. The chart only grows, never shrinks.
  if (PlotWidth() < kMinPlot || PlotHeight() < kMinPlot) {
    // Grown as an unrotated chart would be; the recalculation turns the sides again.
    Points[1].X = OriginX() + std::max(LeftMargin() + kMinPlot + RightMargin(), XLength);
    Points[1].Y = OriginY();
    Points[2].X = OriginX();
    Points[2].Y = OriginY() + std::max(BottomMargin() + kMinPlot + TopMargin(), YLength);
    TGSuper::Recalculate();
  }
  // The scale is created once; because generated objects are not cleared, later calls reuse it.
  SetDirty(false);
  if (GeneratedGroup->Children.empty()) GeneratedGroup->AddChild(std::make_unique<TGEscala>(this));
  // Marked dirty so the scale redraws its grid and labels with the new ranges.
  GeneratedGroup->SetDirty(true);
  if (TGEscala* scale = Scale()) scale->SetDirty(true);

  // The chart range is the union of the function ranges, each freshly computed.
  bool first = true;
  for (TGFuncion* f : functions) {
    f->ComputeRange();
    if (first) {
      XMin = f->XMin, XMax = f->XMax, YMin = f->YMin, YMax = f->YMax;
      first = false;
    } else {
      XMin = std::min(XMin, f->XMin), XMax = std::max(XMax, f->XMax);
      YMin = std::min(YMin, f->YMin), YMax = std::max(YMax, f->YMax);
    }
  }
  // The percent axis always covers at least 0..100, whatever the data.
  if (PercentY) {
    YMin = std::min(YMin, 0.0);
    YMax = std::max(YMax, 100.0);
  }
  // Each function re-maps its points through DataToPaper with the new ranges at its next
  // recalculation.
  for (TGFuncion* f : functions) f->SetDirty(true);
}

// ---------------------------------------------------------------------------------------
// Drawing

void TGGrafica::Draw(TGLaser& surface) {
  if (Functions().empty()) return;
  TGSuper::Draw(surface);
  // A hidden chart still goes through the base draw, but its texts are skipped.
  if (Hidden) return;
  DrawTexts(surface);
}

void TGGrafica::DrawTexts(TGLaser& surface) {
  const double angle = RoundedAngle();
  const int32_t size = GetFontSize();
  // Memos are built in the unrotated frame. Those passed with turn are then rotated about the
  // chart origin by the chart angle.
  auto finish = [&](std::unique_ptr<TGMemo> memo, bool turn) {
    memo->Recalculate();
    if (turn && angle != 0) memo->Transform(OriginX(), OriginY(), angle, 1, 1);
    memo->Draw(surface);
  };
  std::vector<std::string> stats;
  if (ShowStats) {
    const std::vector<TGFuncion*> functions = Functions();
    for (size_t i = 0; i < functions.size(); ++i) {
      // Lines are numbered "(1) ", "(2) " only when there are two or more functions.
      std::string line = functions.size() >= 2 ? "(" + std::to_string(i + 1) + ") " : "";
      stats.push_back(line + functions[i]->StatsText());
    }
  }
  const double title = TitleHeight();

  if (!Title.empty()) {
    // The title is 1.2 times the font size, rounded half-even (30 gives 36). It takes the angle
    // directly instead of being transformed.
    auto memo = OuterMemo(*this, OriginX(), OriginY(), XLength, title - 0.1, {Title},
                          RoundHalfEven32(size * 1.2));
    memo->SetBold(Bold);
    memo->Angle = angle;
    finish(std::move(memo), false);
  }
  if (ShowStats && StatsAbove) {
    // The box runs from the title's bottom edge to the top block's, across the left margin and the
    // plot.
    finish(OuterMemo(*this, OriginX(), OriginY() + title, LeftMargin() + PlotWidth(),
                     TopBlock() - 0.1 - title, stats, size),
           true);
  }
  const bool statsBelow = ShowStats && !StatsAbove;
  if (!XLegend.empty() || statsBelow) {
    std::vector<std::string> lines;
    if (!XLegend.empty()) lines.push_back(XLegend);
    if (statsBelow) lines.insert(lines.end(), stats.begin(), stats.end());
    // The bottom margin minus the tick-label room, so the box holds the x legend and any
    // statistics shown below.
    const double h = BottomMargin() - XScaleSpace();
    finish(OuterMemo(*this, OriginX() + LeftMargin(), OriginY() + YLength - h, PlotWidth(), h,
                     lines, size),
           true);
  }
  if (!YLegend.empty()) {
    // Width PlotHeight and height LeftMargin - 0.9, anchored at the plot's bottom-left; the
    // quarter turn below stands the box up along the left side.
    auto memo = OuterMemo(*this, OriginX(), OriginY() + YLength - BottomMargin(), PlotHeight(),
                          LeftMargin() - 0.9, {YLegend}, size);
    // Read upward: the box's top edge runs up the left side of the chart.
    memo->Angle = -std::numbers::pi / 2;
    finish(std::move(memo), true);
  }
}

// ---------------------------------------------------------------------------------------
// Record

void TGGrafica::SaveToStream(TStream& s) {
  // The field order must match CreateFromStream. XMarginPct goes in the head and YMarginPct in the
  // tail.
  WriteLine(s, ObjectTagLine(Tag()));
  WriteCommon(s);
  WriteFloat(s, RoundedAngle());
  WriteInteger(s, GetFontSize());
  WriteInteger(s, GetColor());
  WriteLine(s, GetFontName());
  WriteInteger(s, XLog ? 1 : 0);
  WriteInteger(s, YLog ? 1 : 0);
  WriteInteger(s, XInverted ? 1 : 0);
  WriteInteger(s, YInverted ? 1 : 0);
  WriteInteger(s, XMarginPct);
  WriteLine(s, Title);
  WriteLine(s, XLegend);
  WriteLine(s, YLegend);
  WriteLine(s, XUnits);
  WriteLine(s, YUnits);
  MemberGroup->SaveToStream(s);
  WriteBool(s, PercentY);
  WriteBool(s, ShowStats);
  WriteBool(s, StatsAbove);
  WriteBool(s, Bold);
  WriteFloat(s, XStep);
  WriteFloat(s, YStep);
  WriteInteger(s, YMarginPct);
  // Six colours in a fixed order, read back in the same order.
  for (int32_t color : {MarkerColor, OuterTextColor, InnerTextColor, Grid10Color, Grid5Color, GridColor})
    WriteInteger(s, color);
  WriteLine(s, ClosingLine(Tag()));
}

void TGGrafica::CreateFromStream(TStream& s) {
  ReadCommon(s);
  const std::string closing = ClosingLine(Tag());
  // Every field waits for its line: a record cut short must not take the lines of the
  // records after it.
  auto field = [&] { return !AtEndOfStream(s) && !PeekLine(s).starts_with(kClosingPrefix); };
  // Each head field is read only if its line comes before the closing line or the stream's end.
  if (field()) Angle = ReadFloat(s);
  if (field()) SetFontSize(ReadInteger(s));
  if (field()) SetColor(ReadInteger(s));
  if (field()) SetFontName(ReadLine(s));
  if (field()) XLog = ReadInteger(s) == 1;
  if (field()) YLog = ReadInteger(s) == 1;
  if (field()) XInverted = ReadInteger(s) == 1;
  if (field()) YInverted = ReadInteger(s) == 1;
  // Both margins start from the one head value; a tail value, when present, replaces the y margin.
  if (field()) XMarginPct = YMarginPct = ReadInteger(s);
  if (field()) SetTitle(ReadLine(s));
  if (field()) SetXLegend(ReadLine(s));
  if (field()) SetYLegend(ReadLine(s));
  if (field()) XUnits = ReadLine(s);
  if (field()) YUnits = ReadLine(s);
  // ReadGroup always returns a group, so the member group is never null after loading.
  MemberGroup = ReadGroup(s, Owner);
  // Relinks every loaded function to this chart; SetChart does not append members already present.
  for (TGFuncion* f : Functions()) f->SetChart(this);
  // The tail came in stages; older records stop after any of them.
  auto tail = [&] { return !AtEndOfStream(s) && PeekLine(s) != closing; };
  if (tail()) PercentY = ReadBool(s);
  if (tail()) SetShowStats(ReadBool(s));
  if (tail()) SetStatsAbove(ReadBool(s));
  if (tail()) SetBold(ReadBool(s));
  // The two steps come as a pair.
  if (tail()) {
    XStep = ReadFloat(s);
    YStep = ReadFloat(s);
  }
  if (tail()) YMarginPct = ReadInteger(s);
  if (tail()) {
    for (int32_t* color : {&MarkerColor, &OuterTextColor, &InnerTextColor, &Grid10Color,
                           &Grid5Color, &GridColor})
      *color = ReadInteger(s);
  }
  SetDirty(true);
  // Skips any lines this reader did not take, up to the line starting with "[/".
  SkipToLine(s, kClosingPrefix);
}

// ---------------------------------------------------------------------------------------
// Variables and fading

bool TGGrafica::ApplyVariables(const std::vector<std::string>& names,
                               const std::vector<std::string>& values, bool useTemplate,
                               bool ignoreCase) {
  // The base result counts too; the five texts are then evaluated in place, and any change marks
  // the chart dirty.
  bool changed = TGSuper::ApplyVariables(names, values, useTemplate, ignoreCase);
  for (std::string* text : {&Title, &XLegend, &YLegend, &XUnits, &YUnits})
    if (Services().EvaluateTemplate(*text, names, values, ignoreCase, BlockNumbers::UserLocale))
      changed = true;
  if (changed) SetDirty(true);
  return changed;
}

void TGGrafica::Fade(bool on) {
  TGSuper::Fade(on);
  // The chart colours are faded only when fading turns on (factor 85); turning it off does not
  // restore them here.
  if (!on) return;
  for (int32_t* color : {&MarkerColor, &OuterTextColor, &InnerTextColor, &Grid10Color,
                         &Grid5Color, &GridColor})
    *color = FadeColor(*color, 85);
}

}  // namespace pel
