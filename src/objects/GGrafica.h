#pragma once
// TGGrafica: a chart. A composite whose members are function plots (TGFuncion); from their
// data ranges and its own settings it lays out a plot area inside its rectangle (room for
// the title, the axis legends, the tick labels and the statistics lines), maps data values
// to the paper (DataToPaper, linear or logarithmic, either way round) and draws, through
// its scale (TGEscala, the one generated object it keeps), the grid, the tick labels and
// the plot frame, then its functions, its title, legends and statistics.
//
// Lengths in cm, colours 0x00BBGGRR, text Windows-1252. Every layout quantity is computed
// from the current fields on each call; the data ranges are those of the last Recalculate.
#include <memory>
#include <string>
#include <vector>

#include "objects/GSuper.h"

namespace pel {

class TGFuncion;
class TGEscala;

// The plot area of a chart in its unrotated frame, cm.
struct TPlotArea {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  double Width() const { return Right - Left; }
  double Height() const { return Bottom - Top; }
};

class TGGrafica : public TGSuper {
 public:
  // The record constructor: a chart from (0, 0) to (1, 1).
  TGGrafica();
  // A chart from (x0, y0) to (x1, y1): filled, pen width 3, style kept by the functions,
  // the scale kept between recalculations.
  TGGrafica(double x0, double y0, double x1, double y1);
  // Functions still in the chart forget it before they go with the member group.
  ~TGGrafica() override;

  std::string Title;
  std::string XLegend;
  // Read upward, left of the plot.
  std::string YLegend;
  bool ShowStats = false;
  bool StatsAbove = false;
  int32_t MarkerColor = 0x0000FF;
  int32_t OuterTextColor = 0;
  int32_t InnerTextColor = 0;
  int32_t Grid10Color = 0x999999;
  int32_t Grid5Color = 0xBBBBBB;
  int32_t GridColor = 0xAAAAAA;
  bool XLog = false;
  bool YLog = false;
  bool XInverted = false;
  bool YInverted = false;
  // Tick steps: 0 chooses the step; otherwise its absolute value, and a negative step also
  // drops the tick labels and the room kept for them.
  double XStep = 0;
  double YStep = 0;
  // Appended to tick labels and point labels.
  std::string XUnits;
  std::string YUnits;
  // Data range over all functions, from the last Recalculate.
  double XMin = 0;
  double XMax = 0;
  double YMin = 0;
  double YMax = 0;
  // Gap between the data and the plot frame, percent of the plot width (height).
  int32_t XMarginPct = 5;
  int32_t YMarginPct = 5;
  // The y range always covers 0..100, no gap on y, and labels of vertical marker lines
  // stand upright.
  bool PercentY = false;

  // Each marks the chart dirty; the statistics switches only when the value changes.
  void SetTitle(const std::string& text);
  void SetXLegend(const std::string& text);
  void SetYLegend(const std::string& text);
  void SetShowStats(bool on);
  void SetStatsAbove(bool on);

  // Appends a function (taking ownership) and makes this its chart; returns it.
  TGFuncion* AddFunction(std::unique_ptr<TGFuncion> function);
  // The members that are functions, in list order.
  std::vector<TGFuncion*> Functions() const;
  // The scale, or null before the first recalculation.
  TGEscala* Scale() const;

  // ---- Layout quantities, cm.
  double XScaleSpace() const;
  double YScaleSpace() const;
  double XLegendSpace() const;
  double YLegendSpace() const;
  double StatsSpace() const;
  double TitleHeight() const;
  double LeftMargin() const;
  double BottomMargin() const;
  double RightMargin() const;
  double TopBlock() const;
  double TopMargin() const;
  double PlotWidth() const;
  double PlotHeight() const;
  double XMarginCm() const;
  double YMarginCm() const;
  double InnerPlotWidth() const;
  double InnerPlotHeight() const;
  // Before the chart's rotation.
  TPlotArea PlotArea() const;

  // A data point on the paper of the unrotated chart. On a logarithmic axis values below
  // 0.0001 stand at 0.0001.
  TGPoint DataToPaper(double x, double y) const;

  // ---- Overridden operations.
  // Scale, functions, then title, legends and statistics; nothing without functions.
  void Draw(TGLaser& surface) override;
  // Every field, with the functions inside; there is no trailer.
  void SaveToStream(TStream& s) override;
  // Fields after the function group are read only while the record has them.
  void CreateFromStream(TStream& s) override;
  // Grows a chart too small for a 1 x 1 cm plot, keeps (or makes) the scale, takes the
  // data ranges from the functions and marks them dirty. Nothing without functions.
  void Recalculate() override;
  // The composite's texts, then the titles and units through the template evaluation.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  void Fade(bool on) override;
  ObjectTag Tag() const override { return ObjectTag::Grafica; }
  const char* ClassName() const override { return "TGGrafica"; }

 private:
  bool SomeFunction(bool vertical, bool horizontal) const;
  void DrawTexts(TGLaser& surface);
};

}  // namespace pel
