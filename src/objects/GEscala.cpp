#include "objects/GEscala.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "drawing/Glaser.h"
#include "objects/GGrafica.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "support/Numbers.h"
#include "support/UserLocale.h"

namespace pel {

namespace {

constexpr double kLogFloor = 0.0001;
// Labels closer than this (cm) overlap.
constexpr double kLabelClearance = 0.05;
// Tick labels are never drawn larger than this document font size.
constexpr double kMaxLabelFont = 40;
// However a chart is set up, an axis is graded in at most this many steps of the step
// search and draws at most this many ticks: a degenerate plot must not hang the drawing.
constexpr int kMaxStepSearch = 64;
constexpr int kMaxTicks = 2000;

double KindFactor(int kind) { return kind == 0 ? 1.0 : kind == 1 ? 0.85 : 0.75; }

// The paper coordinate of a data point along one axis.
double Along(const TGGrafica& chart, int axis, double x, double y) {
  const TGPoint p = chart.DataToPaper(x, y);
  return axis == kAxisX ? p.X : p.Y;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGRotulos

void TGRotulos::Add(int axis, int kind, double position, const std::string& text) {
  const TPlotArea area = Chart->PlotArea();
  const double factor = KindFactor(kind);
  const double fs = factor * std::min(kMaxLabelFont, static_cast<double>(Chart->GetFontSize()));
  std::unique_ptr<TGTextoObj> label;
  if (axis == kAxisX) {
    // The baseline just below the plot frame, lower for larger fonts.
    label = std::make_unique<TGTexto>(1, position, area.Bottom + 0.05 + fs / 100 * 0.8, text);
  } else {
    const std::vector<std::string> lines{text};
    label = std::make_unique<TGMemo>(2, area.Left - 0.6, position - 0.15, 0.5, factor * 0.45, &lines);
  }
  label->SetOwner(Chart->Owner);
  label->SetFontName(Chart->GetFontName());
  label->SetFontSize(RoundHalfEven32(fs));
  label->Recalculate();
  Items.push_back({std::move(label), axis});
}

void TGRotulos::RemoveOverlaps() {
  struct Box {
    double minX, maxX, minY, maxY;
  };
  auto boxOf = [](TGTextoObj& o) { return Box{o.MinX(), o.MaxX(), o.MinY(), o.MaxY()}; };
  std::vector<Box> boxes;
  boxes.reserve(Items.size());
  for (auto& item : Items) boxes.push_back(boxOf(*item.Object));
  auto apart = [](const Box& a, const Box& b) {
    return b.minX - kLabelClearance > a.maxX || a.minX - kLabelClearance > b.maxX ||
           b.minY - kLabelClearance > a.maxY || a.minY - kLabelClearance > b.maxY;
  };
  // The first overlapping pair in list order goes first, again and again. The pairs before
  // it were apart and stay so when a label goes, so the search resumes where it found the
  // pair instead of at the start: starting over cost the cube of the labels (an axis of
  // 4000 labels took seconds).
  size_t i = 0, j = 1;
  while (i < Items.size()) {
    if (j >= Items.size()) {
      ++i;
      j = i + 1;
      continue;
    }
    if (apart(boxes[i], boxes[j])) {
      ++j;
      continue;
    }
    const size_t gone = Items[j].Object->GetFontSize() <= Items[i].Object->GetFontSize() ? j : i;
    Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(gone));
    boxes.erase(boxes.begin() + static_cast<std::ptrdiff_t>(gone));
    // The label after the one gone takes its place: all its later pairs are new when it
    // takes i's place; in j's place it is the next to compare with i.
    if (gone == i) j = i + 1;
  }
}

void TGRotulos::Draw(TGLaser& surface) {
  const double angle = Chart->RoundedAngle();
  for (auto& item : Items) {
    TGTextoObj& label = *item.Object;
    if (angle != 0) label.Transform(Chart->OriginX(), Chart->OriginY(), angle, 1, 1);
    label.Draw(surface);
  }
}

std::vector<std::string> TGRotulos::Texts(int axis) const {
  std::vector<std::string> texts;
  for (const auto& item : Items)
    if (item.Axis == axis) texts.push_back(item.Object->GetText());
  return texts;
}

// ---------------------------------------------------------------------------------------
// TGEscala

TGEscala::TGEscala(TGGrafica* chart)
    : TGSuper(0, 0, 1, 1), Labels(std::make_unique<TGRotulos>(chart)), Chart(chart) {
  SetFontName(chart->GetFontName());
  SetColor(chart->GridColor);
  SetOwner(chart->Owner);
}

std::string TGEscala::TickText(double value, double step) {
  if (step >= 1) return std::to_string(RoundHalfEven(value));
  // The decimals a step of 0.1, 0.01... needs; the tiny allowance keeps a step that came
  // out a hair above its power of ten from asking for one more.
  const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(step) - 1e-9)), 0, 15);
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%3.*f", decimals, value);
  std::string text = buffer;
  std::replace(text.begin(), text.end(), '.', CurrentLocale().decimalSeparator);
  return text;
}

TAxisGrading TGEscala::Grading(int axis) const {
  const TGGrafica& c = *Chart;
  const bool log = axis == kAxisX ? c.XLog : c.YLog;
  const double xS = c.XLog ? std::max(c.XMin, kLogFloor) : c.XMin;
  const double yS = c.YLog ? std::max(c.YMin, kLogFloor) : c.YMin;
  const double start = axis == kAxisX ? xS : yS;
  const TGPoint base = c.DataToPaper(xS, yS);
  auto position = [&](double v) {
    return axis == kAxisX ? c.DataToPaper(v, yS) : c.DataToPaper(xS, v);
  };
  auto spacing = [&](double step) {
    const TGPoint p = position(start + step);
    return std::fabs(p.X - base.X) + std::fabs(p.Y - base.Y);
  };
  const double minGap = log ? 2 : 0.1, maxGap = log ? 3 : 0.5, labelGap = log ? 4 : 0.1;
  const double setting = axis == kAxisX ? c.XStep : c.YStep;

  TAxisGrading g;
  if (setting != 0) {
    g.Step = std::fabs(setting);
    g.LabelsAll = true;
  } else {
    g.Step = 1;
    for (int i = 0; i < kMaxStepSearch && spacing(g.Step) < minGap; ++i) g.Step *= 10;
    for (int i = 0; i < kMaxStepSearch && spacing(g.Step) > maxGap; ++i) g.Step /= 10;
    if (log) g.Step /= 10;
    g.LabelsAll = log || spacing(g.Step) > labelGap;
  }

  double v = std::trunc(start / g.Step) * g.Step;
  if (v < start) v += g.Step;
  if (v != 0) {
    // Ticks continue below the data while they still fall inside the plot.
    const TPlotArea area = c.PlotArea();
    const double low = axis == kAxisX ? area.Left : area.Top;
    const double high = axis == kAxisX ? area.Right : area.Bottom;
    double probe = start;
    for (int i = 0; i < kMaxTicks; ++i) {
      if (log && v - g.Step <= 0) break;
      probe -= g.Step;
      const double at = axis == kAxisX ? position(probe).X : position(probe).Y;
      if (!(low <= at && at <= high)) break;
      v -= g.Step;
    }
  }
  g.Start = v;
  return g;
}

void TGEscala::BuildAxis(int axis, TGObjectList* lines) {
  const TGGrafica& c = *Chart;
  TAxisGrading g = Grading(axis);
  if (!std::isfinite(g.Step) || g.Step <= 0 || !std::isfinite(g.Start)) return;
  const bool log = axis == kAxisX ? c.XLog : c.YLog;
  const double setting = axis == kAxisX ? c.XStep : c.YStep;
  const std::string& units = axis == kAxisX ? c.XUnits : c.YUnits;
  const double xS = c.XLog ? std::max(c.XMin, kLogFloor) : c.XMin;
  const double yS = c.YLog ? std::max(c.YMin, kLogFloor) : c.YMin;
  const double start = axis == kAxisX ? xS : yS;
  const TPlotArea area = c.PlotArea();
  const double low = axis == kAxisX ? area.Left : area.Top;
  const double high = axis == kAxisX ? area.Right : area.Bottom;

  double value = g.Start;
  for (int tick = 0; tick < kMaxTicks; ++tick) {
    value = static_cast<double>(RoundHalfEven(value / g.Step)) * g.Step;
    const double at = axis == kAxisX ? Along(c, axis, value, yS) : Along(c, axis, xS, value);
    if (!(low - 0.01 < at && at < high + 0.01)) break;
    auto line = axis == kAxisX ? std::make_unique<TGLinea>(at, area.Top, at, area.Bottom)
                               : std::make_unique<TGLinea>(area.Left, at, area.Right, at);
    const int64_t k = RoundHalfEven(value / g.Step);
    const double labelStep = g.Step;
    int kind = -1;
    bool drawn = true;
    if (k % 10 == 0) {
      line->Pen = {c.Grid10Color, 3, kPenSolid};
      kind = 0;
      if (log && value > start) g.Step *= 10;
    } else if (k % 5 == 0) {
      line->Pen = {c.Grid5Color, 2, kPenSolid};
      kind = 1;
    } else if (g.LabelsAll) {
      line->Pen = {c.GridColor, 1, kPenSolid};
      line->LineStyle = kLineGuide;
      if (!log) kind = 2;
    } else {
      drawn = false;
    }
    if (kind >= 0 && setting >= 0) Labels->Add(axis, kind, at, TickText(value, labelStep) + units);
    if (drawn && lines) {
      line->SetOwner(c.Owner);
      lines->push_back(std::move(line));
    }
    value += g.Step;
  }
}

void TGEscala::Build(TGObjectList* lines) {
  Labels->Clear();
  if (!Chart) return;
  BuildAxis(kAxisX, lines);
  BuildAxis(kAxisY, lines);
  Labels->RemoveOverlaps();
}

void TGEscala::Draw(TGLaser& surface) {
  TGSuper::Draw(surface);
  if (Hidden || !Chart) return;
  if (!surface.FastDraw) {
    TGObjectList lines;
    Build(&lines);
    const double angle = Chart->RoundedAngle();
    for (auto& line : lines) {
      if (angle != 0) line->Transform(Chart->OriginX(), Chart->OriginY(), angle, 1, 1);
      line->Draw(surface);
    }
    Labels->Draw(surface);
  }
  DrawFrame(surface);
}

void TGEscala::DrawFrame(TGLaser& surface) {
  const TPlotArea area = Chart->PlotArea();
  const double w = Chart->PlotWidth(), h = Chart->PlotHeight();
  TGPoligono frame;
  frame.SetOwner(Chart->Owner);
  frame.Points = {{area.Left, area.Top},
                  {area.Left + w, area.Top},
                  {area.Left + w, area.Top + h},
                  {area.Left, area.Top + h}};
  const double angle = Chart->RoundedAngle();
  if (angle != 0) frame.Transform(Chart->OriginX(), Chart->OriginY(), angle, 1, 1);
  frame.SetPenWidth(Chart->GetPenWidth());
  frame.SetColor(Chart->GetColor());
  frame.SetFilled(false);
  frame.Draw(surface);
}

}  // namespace pel
