// Chart layout and scales: the room kept for titles, legends, tick labels and statistics,
// the growth of a chart too small for its plot, data ranges from the functions (curves
// included), the mapping with its gaps, logarithmic and inverted axes, the step chosen
// for an axis with its tenth, fifth and guide lines, tick label texts and the removal of
// overlapping labels.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "common/TestSupport.h"
#include "objects/GCurves.h"
#include "objects/GEscala.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GPrimitives.h"
#include "support/UserLocale.h"

namespace pel::test {
namespace {

// A chart from (x0, y0) spanning w x h cm with one function of the kind through the points.
std::unique_ptr<TGGrafica> ChartWith(double x0, double y0, double w, double h, const char* kind,
                                     TGPointList data) {
  auto chart = std::make_unique<TGGrafica>(x0, y0, x0 + w, y0 + h);
  auto f = std::make_unique<TGFuncion>(kind);
  f->Data = std::move(data);
  chart->AddFunction(std::move(f));
  chart->Recalculate();
  return chart;
}

TEST(ChartLayout, TenBySixChartWithTitleLegendsAndAutomaticSteps) {
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  EXPECT_DOUBLE_EQ(chart->TitleHeight(), 0.6);
  EXPECT_DOUBLE_EQ(chart->YLegendSpace(), 0.4);
  EXPECT_DOUBLE_EQ(chart->YScaleSpace(), 0.8);
  EXPECT_DOUBLE_EQ(chart->XLegendSpace(), 0.4);
  EXPECT_DOUBLE_EQ(chart->XScaleSpace(), 0.4);
  EXPECT_DOUBLE_EQ(chart->LeftMargin(), 1.2);
  EXPECT_DOUBLE_EQ(chart->BottomMargin(), 0.8);
  EXPECT_DOUBLE_EQ(chart->TopMargin(), 0.6);
  EXPECT_DOUBLE_EQ(chart->RightMargin(), 0);
  EXPECT_NEAR(chart->PlotWidth(), 8.8, 1e-12);
  // Height less the bottom margin (legend and scale) and the title: 6 - 0.8 - 0.6.
  EXPECT_NEAR(chart->PlotHeight(), 4.6, 1e-12);
  const TPlotArea area = chart->PlotArea();
  EXPECT_NEAR(area.Left, 2.2, 1e-12);
  EXPECT_NEAR(area.Top, 2.6, 1e-12);
  EXPECT_NEAR(area.Right, 11, 1e-12);
  EXPECT_NEAR(area.Bottom, 7.2, 1e-12);
}

TEST(ChartLayout, QuantitiesFollowTheSettings) {
  auto chart = ChartWith(0, 0, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  chart->SetTitle("");
  chart->SetXLegend("");
  chart->XStep = -1;
  chart->YStep = -2;
  EXPECT_DOUBLE_EQ(chart->TitleHeight(), 0);
  EXPECT_DOUBLE_EQ(chart->XScaleSpace(), 0);
  EXPECT_DOUBLE_EQ(chart->YScaleSpace(), 0);
  EXPECT_DOUBLE_EQ(chart->BottomMargin(), 0);
  EXPECT_DOUBLE_EQ(chart->LeftMargin(), 0.4);

  // Statistics: one line's room per function up to 1 cm, below or above the plot.
  chart->SetShowStats(true);
  EXPECT_DOUBLE_EQ(chart->StatsSpace(), 0.6);
  EXPECT_DOUBLE_EQ(chart->BottomMargin(), 0.6);
  chart->SetStatsAbove(true);
  EXPECT_DOUBLE_EQ(chart->BottomMargin(), 0);
  EXPECT_DOUBLE_EQ(chart->TopBlock(), 0.6);
  chart->AddFunction(std::make_unique<TGFuncion>("PUNTOS"));
  EXPECT_DOUBLE_EQ(chart->StatsSpace(), 1);

  // Marker lines without their partner need room for their labels.
  TGFuncion* f = chart->Functions()[0];
  f->VerticalLines = true;
  EXPECT_DOUBLE_EQ(chart->TopMargin(), 1 + 0.3);
  EXPECT_DOUBLE_EQ(chart->RightMargin(), 0);
  f->VerticalLines = false;
  f->HorizontalLines = true;
  EXPECT_DOUBLE_EQ(chart->RightMargin(), 0.6);
  EXPECT_DOUBLE_EQ(chart->TopMargin(), 1);
  f->VerticalLines = true;
  EXPECT_DOUBLE_EQ(chart->RightMargin(), 0);
  EXPECT_DOUBLE_EQ(chart->TopMargin(), 1);
}

TEST(ChartLayout, TooSmallChartGrowsToAOneCentimetrePlot) {
  TGGrafica chart(3, 4, 4.5, 5.2);
  chart.SetTitle("");
  chart.AddFunction(std::make_unique<TGFuncion>("PUNTOS"))->Data = {{0, 0}, {1, 1}};
  chart.Recalculate();
  // The y legend 0.2 and scale 0.8 on the left, the x legend 0.2 and scale 0.4 below.
  EXPECT_NEAR(chart.PlotWidth(), 1, 1e-12);
  EXPECT_NEAR(chart.PlotHeight(), 1, 1e-12);
  EXPECT_NEAR(chart.XLength, 2, 1e-12);
  EXPECT_NEAR(chart.YLength, 1.6, 1e-12);
  EXPECT_DOUBLE_EQ(chart.Points[0].X, 3);
  EXPECT_DOUBLE_EQ(chart.Points[0].Y, 4);
  EXPECT_NEAR(chart.Points[1].X, 5, 1e-12);
  EXPECT_NEAR(chart.Points[2].Y, 5.6, 1e-12);

  // A chart large enough keeps its size.
  auto roomy = ChartWith(0, 0, 10, 6, "PUNTOS", {{0, 0}, {1, 1}});
  EXPECT_DOUBLE_EQ(roomy->XLength, 10);
  EXPECT_DOUBLE_EQ(roomy->YLength, 6);
}

TEST(ChartLayout, ChartWithoutFunctionsIsLeftAlone) {
  TGGrafica chart(0, 0, 0.5, 0.5);
  chart.Recalculate();
  EXPECT_EQ(chart.Scale(), nullptr);
  EXPECT_TRUE(chart.Dirty);
}

TEST(ChartLayout, RangesComeFromEveryFunction) {
  auto chart = ChartWith(0, 0, 10, 6, "PUNTOS", {{2, 5}, {4, -1}});
  auto second = std::make_unique<TGFuncion>("POLILINEA");
  second->Data = {{-3, 2}, {1, 7}};
  chart->AddFunction(std::move(second));
  chart->Recalculate();
  EXPECT_DOUBLE_EQ(chart->XMin, -3);
  EXPECT_DOUBLE_EQ(chart->XMax, 4);
  EXPECT_DOUBLE_EQ(chart->YMin, -1);
  EXPECT_DOUBLE_EQ(chart->YMax, 7);
  ASSERT_NE(chart->Scale(), nullptr);
  EXPECT_EQ(chart->GeneratedGroup->ChildCount(), 1);
  // The scale is kept from one recalculation to the next.
  TGEscala* scale = chart->Scale();
  chart->Recalculate();
  EXPECT_EQ(chart->Scale(), scale);

  chart->PercentY = true;
  chart->Recalculate();
  EXPECT_DOUBLE_EQ(chart->YMin, -1);
  EXPECT_DOUBLE_EQ(chart->YMax, 100);
  EXPECT_DOUBLE_EQ(chart->YMarginCm(), 0);
}

TEST(ChartLayout, OnePointRangeIsWidenedByAThousandthEachWay) {
  auto chart = ChartWith(0, 0, 10, 6, "PUNTOS", {{3, 4}});
  TGFuncion* f = chart->Functions()[0];
  EXPECT_DOUBLE_EQ(f->XMin, 3 - 0.001);
  EXPECT_DOUBLE_EQ(f->XMax, 3 + 0.001);
  EXPECT_DOUBLE_EQ(f->YMin, 4 - 0.001);
  EXPECT_DOUBLE_EQ(f->YMax, 4 + 0.001);
  EXPECT_DOUBLE_EQ(chart->XMax, 3.001);
}

TEST(ChartLayout, SplineRangeHoldsItsWholeCurve) {
  const TGPointList data{{0, 0}, {1, 3}, {2, 0}, {3, 3}};
  auto chart = ChartWith(0, 0, 10, 6, "SPLINE1", data);
  TGFuncion* f = chart->Functions()[0];
  TGSpline curve;
  curve.SplineType = 1;
  curve.Points = data;
  curve.Recalculate();
  EXPECT_DOUBLE_EQ(f->XMin, curve.BoundMinX);
  EXPECT_DOUBLE_EQ(f->YMax, curve.BoundMaxY);
  // Every sample of the curve the function draws stands inside the plot.
  f->Recalculate();
  auto* drawn = dynamic_cast<TGSpline*>(f->MemberGroup->Child(0));
  ASSERT_NE(drawn, nullptr);
  drawn->Recalculate();
  const TPlotArea area = chart->PlotArea();
  ASSERT_FALSE(drawn->Samples.empty());
  for (const TGPoint& p : drawn->Samples) {
    EXPECT_GE(p.X, area.Left - 1e-9);
    EXPECT_LE(p.X, area.Right + 1e-9);
    EXPECT_GE(p.Y, area.Top - 1e-9);
    EXPECT_LE(p.Y, area.Bottom + 1e-9);
  }
  // Type 0 passes through the data; type 1 only near them, so the ranges differ.
  EXPECT_GT(f->YMax - f->YMin, 0);
}

// x data from lo to hi on the 10 x 6 chart: where x = lo and x = hi stand.
TEST(ChartLayout, GapsAreLeftExceptAtZeroAndHundred) {
  struct Case {
    double lo, hi;
    bool inverted;
    double leftGapCm, rightGapCm;  // from the left frame to the leftmost data, and so on
  };
  const double gap = 8.8 / 100 * 5;
  const Case cases[] = {
      {0, 100, false, 0, 0},
      {1, 99, false, gap, gap},
      {0, 10, false, 0, gap},
      {5, 100, false, gap, 0},
      // Inverted, x = 0 stands on the left frame; the inner width still leaves both gaps,
      // so the far end stands two gaps in.
      {-10, 0, true, 0, 2 * gap},
  };
  for (const Case& c : cases) {
    auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{c.lo, 0}, {c.hi, 1}});
    chart->XInverted = c.inverted;
    chart->Recalculate();
    const TPlotArea area = chart->PlotArea();
    const double atLo = chart->DataToPaper(c.lo, 0).X, atHi = chart->DataToPaper(c.hi, 0).X;
    const double left = c.inverted ? atHi : atLo, right = c.inverted ? atLo : atHi;
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    EXPECT_NEAR(left - area.Left, c.leftGapCm, 1e-9);
    EXPECT_NEAR(area.Right - right, c.rightGapCm, 1e-9);
  }
}

TEST(ChartLayout, DataToPaperOnLogarithmicAndInvertedAxes) {
  auto chart = ChartWith(0, 0, 10, 6, "PUNTOS", {{1, 10}, {1000, 90}});
  chart->XLog = true;
  chart->Recalculate();
  const TPlotArea area = chart->PlotArea();
  const double gap = chart->XMarginCm();
  const double inner = chart->InnerPlotWidth();
  EXPECT_NEAR(inner, 8.8 - 2 * gap, 1e-12);
  EXPECT_NEAR(chart->DataToPaper(1, 0).X, area.Left + gap, 1e-9);
  EXPECT_NEAR(chart->DataToPaper(10, 0).X, area.Left + gap + inner / 3, 1e-9);
  EXPECT_NEAR(chart->DataToPaper(1000, 0).X, area.Right - gap, 1e-9);
  // Zero and negatives stand at 0.0001, four decades left of 1.
  EXPECT_NEAR(chart->DataToPaper(0, 0).X, area.Left + gap - 4 * inner / 3, 1e-9);
  EXPECT_DOUBLE_EQ(chart->DataToPaper(-5, 0).X, chart->DataToPaper(0.0001, 0).X);
  // y with gaps at both ends; inverted it runs downward.
  const double yGap = chart->YMarginCm();
  EXPECT_NEAR(chart->DataToPaper(1, 10).Y, area.Bottom - yGap, 1e-9);
  EXPECT_NEAR(chart->DataToPaper(1, 90).Y, area.Top + yGap, 1e-9);
  chart->YInverted = true;
  EXPECT_NEAR(chart->DataToPaper(1, 10).Y, area.Top + yGap, 1e-9);
  EXPECT_NEAR(chart->DataToPaper(1, 30).Y, area.Top + yGap + chart->InnerPlotHeight() / 4, 1e-9);
}

// The grid lines a scale makes for one axis: (position, pen width, guide) in order.
struct GridLine {
  double at;
  int width;
  bool guide;
};
std::vector<GridLine> XGrid(TGGrafica& chart) {
  TGObjectList lines;
  chart.Scale()->Build(&lines);
  std::vector<GridLine> grid;
  for (auto& o : lines) {
    auto* line = dynamic_cast<TGLinea*>(o.get());
    if (line->Points[0].X == line->Points[1].X)  // vertical: an x tick
      grid.push_back({line->Points[0].X, line->Pen.Width, line->LineStyle == kLineGuide});
  }
  return grid;
}

TEST(ChartScale, AutomaticStepOnZeroToTenIsATenth) {
  SetCurrentLocale(UserLocale{});
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  const TAxisGrading g = chart->Scale()->Grading(kAxisX);
  EXPECT_DOUBLE_EQ(g.Step, 0.1);
  EXPECT_DOUBLE_EQ(g.Start, 0);
  EXPECT_FALSE(g.LabelsAll);

  // Lines only at every half (width 2) and every whole (width 3); the tenths between are
  // not drawn. The gap right of the data still has room for 10.5.
  const std::vector<GridLine> grid = XGrid(*chart);
  ASSERT_EQ(grid.size(), 22u);
  for (size_t i = 0; i < grid.size(); ++i) {
    EXPECT_NEAR(grid[i].at, chart->DataToPaper(0.5 * static_cast<double>(i), 0).X, 1e-9);
    EXPECT_EQ(grid[i].width, i % 2 == 0 ? 3 : 2);
    EXPECT_FALSE(grid[i].guide);
  }
  // Labels with one decimal at every half; the halves touch their whole neighbours at
  // this width and give way to their larger font.
  EXPECT_EQ(chart->Scale()->Labels->Texts(kAxisX),
            (std::vector<std::string>{"0.0", "1.0", "2.0", "3.0", "4.0", "5.0", "6.0", "7.0",
                                      "8.0", "9.0", "10.0"}));
}

TEST(ChartScale, NegativeStepGradesWithoutLabels) {
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  chart->XStep = -1;
  chart->Recalculate();
  const TAxisGrading g = chart->Scale()->Grading(kAxisX);
  EXPECT_DOUBLE_EQ(g.Step, 1);
  EXPECT_TRUE(g.LabelsAll);
  const std::vector<GridLine> grid = XGrid(*chart);
  ASSERT_EQ(grid.size(), 11u);
  EXPECT_EQ(grid[0].width, 3);
  EXPECT_EQ(grid[5].width, 2);
  EXPECT_TRUE(grid[1].guide);
  EXPECT_TRUE(chart->Scale()->Labels->Texts(kAxisX).empty());
  EXPECT_FALSE(chart->Scale()->Labels->Texts(kAxisY).empty());
  EXPECT_DOUBLE_EQ(chart->BottomMargin(), 0.4);
}

TEST(ChartScale, LogarithmicAxisFromOneToThousand) {
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{1, 0}, {1000, 5}});
  chart->XLog = true;
  chart->Recalculate();
  const TAxisGrading g = chart->Scale()->Grading(kAxisX);
  EXPECT_DOUBLE_EQ(g.Step, 1);
  EXPECT_DOUBLE_EQ(g.Start, 1);
  EXPECT_TRUE(g.LabelsAll);

  const std::vector<GridLine> grid = XGrid(*chart);
  // 1..9, 10..90, 100..900, 1000: the step grows tenfold at each tenth line.
  const double values[] = {1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  20,  30,  40, 50,
                           60,  70,  80,  90,  100, 200, 300, 400, 500, 600, 700, 800, 900, 1000};
  ASSERT_EQ(grid.size(), std::size(values));
  for (size_t i = 0; i < grid.size(); ++i) {
    const double v = values[i];
    SCOPED_TRACE(v);
    EXPECT_NEAR(grid[i].at, chart->DataToPaper(v, 0).X, 1e-9);
    const bool tenth = v == 10 || v == 100 || v == 1000;
    const bool fifth = v == 5 || v == 50 || v == 500;
    EXPECT_EQ(grid[i].width, tenth ? 3 : fifth ? 2 : 1);
    EXPECT_EQ(grid[i].guide, !tenth && !fifth);
  }
  // Guide lines carry no label on a logarithmic axis.
  const std::vector<std::string> labels = chart->Scale()->Labels->Texts(kAxisX);
  EXPECT_EQ(labels, (std::vector<std::string>{"5", "10", "50", "100", "500", "1000"}));
}

TEST(ChartScale, TickTextsAndUnits) {
  UserLocale comma;
  comma.decimalSeparator = ',';
  SetCurrentLocale(comma);
  struct Case {
    double value, step;
    const char* text;
  };
  const Case cases[] = {{0, 0.1, "0,0"},     {2.5, 0.1, "2,5"},  {0.25, 0.05, "0,25"},
                        {-1.5, 0.5, "-1,5"}, {3, 1, "3"},        {250, 50, "250"},
                        {0.001, 0.001, "0,001"}, {2.5, 2, "2"}};
  for (const Case& c : cases) EXPECT_EQ(TGEscala::TickText(c.value, c.step), c.text) << c.value;
  SetCurrentLocale(UserLocale{});

  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  chart->XUnits = "mm";
  chart->XStep = 5;
  chart->Recalculate();
  chart->Scale()->Build(nullptr);
  EXPECT_EQ(chart->Scale()->Labels->Texts(kAxisX), (std::vector<std::string>{"0mm", "5mm", "10mm"}));
}

TEST(ChartScale, OverlappingLabelsKeepTheLargerFont) {
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  TGRotulos labels(chart.get());
  const double x = chart->PlotArea().Left + 2;
  labels.Add(kAxisX, 1, x, "5.5");         // fifth-step label
  labels.Add(kAxisX, 0, x + 0.1, "6.0");   // tenth-step label on top of it
  labels.Add(kAxisX, 2, x + 4, "9.1");     // far away
  labels.Add(kAxisX, 2, x + 4.05, "9.2");  // same font as the previous: the later goes
  labels.RemoveOverlaps();
  std::vector<std::string> kept;
  for (auto& item : labels.Items) kept.push_back(item.Object->GetText());
  EXPECT_EQ(kept, (std::vector<std::string>{"6.0", "9.1"}));
  EXPECT_EQ(labels.Items[0].Object->GetFontSize(), 40);
}

// The first overlapping pair in list order is settled first, again from the start each
// time, as this plain (and slow) reference does.
std::vector<std::string> KeptByStartingOver(TGRotulos& labels) {
  auto& items = labels.Items;
  auto apart = [](TGTextoObj& a, TGTextoObj& b) {
    return b.MinX() - 0.05 > a.MaxX() || a.MinX() - 0.05 > b.MaxX() || b.MinY() - 0.05 > a.MaxY() ||
           a.MinY() - 0.05 > b.MaxY();
  };
  for (bool removed = true; removed;) {
    removed = false;
    for (size_t i = 0; i < items.size() && !removed; ++i)
      for (size_t j = i + 1; j < items.size() && !removed; ++j) {
        if (apart(*items[i].Object, *items[j].Object)) continue;
        const bool later = items[j].Object->GetFontSize() <= items[i].Object->GetFontSize();
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(later ? j : i));
        removed = true;
      }
  }
  std::vector<std::string> kept;
  for (auto& item : items) kept.push_back(item.Object->GetText());
  return kept;
}

TEST(ChartScale, OverlapsAreSettledInListOrder) {
  auto chart = ChartWith(1, 2, 10, 6, "PUNTOS", {{0, 0}, {10, 5}});
  const TPlotArea area = chart->PlotArea();
  std::mt19937 rng(8);
  for (int round = 0; round < 200; ++round) {
    TGRotulos labels(chart.get()), reference(chart.get());
    const int count = 2 + static_cast<int>(rng() % 40);
    for (int n = 0; n < count; ++n) {
      const int axis = rng() % 2 ? kAxisX : kAxisY;
      const int kind = static_cast<int>(rng() % 3);
      const double at = (axis == kAxisX ? area.Left : area.Top) + (rng() % 600) / 100.0;
      const std::string text = std::to_string(rng() % 1000);
      labels.Add(axis, kind, at, text);
      reference.Add(axis, kind, at, text);
    }
    labels.RemoveOverlaps();
    std::vector<std::string> kept;
    for (auto& item : labels.Items) kept.push_back(item.Object->GetText());
    ASSERT_EQ(kept, KeptByStartingOver(reference)) << round;
  }
}

TEST(ChartScale, DegenerateLayoutsStillEnd) {
  // Gaps that swallow the whole plot leave no room to grade in.
  auto chart = ChartWith(0, 0, 10, 6, "PUNTOS", {{1, 1}, {2, 2}});
  chart->XMarginPct = 50;
  chart->YMarginPct = 1000;
  chart->Recalculate();
  TGObjectList lines;
  chart->Scale()->Build(&lines);
  EXPECT_LE(lines.size(), 4000u);
}

}  // namespace
}  // namespace pel::test
