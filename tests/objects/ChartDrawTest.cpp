// Charts and functions drawn: the objects a function rebuilds (curve, marks, marker lines
// and point labels for each kind and combination of lines), the statistics text, and the
// pixels of a rendered chart: plot frame, tenth and fifth grid lines, the curve through
// its data, marker lines, the title band, and nothing at all for a chart without functions.
#include <gtest/gtest.h>

#include <QRect>
#include <cmath>

#include "common/TestSupport.h"
#include "drawing/DrawingTestSupport.h"
#include "objects/DrawTestSupport.h"
#include "objects/GCurves.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"
#include "objects/GPrimitives.h"
#include "support/Encoding.h"
#include "support/UserLocale.h"

namespace pel::test {
namespace {

struct OneFunctionChart {
  OneFunctionChart(const char* kind, TGPointList data) : chart(2, 2, 12, 8) {
    f = chart.AddFunction(std::make_unique<TGFuncion>(kind));
    f->Data = std::move(data);
    chart.Recalculate();
  }
  // The rebuilt objects of the function.
  TGObjectList& Members() {
    f->Recalculate();
    return f->MemberGroup->Children;
  }
  std::vector<TGObjeto*> OfTag(ObjectTag tag) {
    std::vector<TGObjeto*> found;
    for (auto& o : Members())
      if (o->Tag() == tag) found.push_back(o.get());
    return found;
  }
  TGGrafica chart;
  TGFuncion* f = nullptr;
};

TEST(ChartFunction, EachKindBuildsItsCurveObject) {
  struct Case {
    const char* kind;
    ObjectTag curve;
    int splineType;
    size_t points;  // the curve's points: the window corners first for fitted kinds
  };
  const Case cases[] = {
      {"POLILINEA", ObjectTag::Polilinea, -1, 4}, {"POLIGONO", ObjectTag::Poligono, -1, 4},
      {"SPLINE0", ObjectTag::Spline, 0, 4},       {"SPLINE1", ObjectTag::Spline, 1, 4},
      {"SPLINE2", ObjectTag::Spline, 2, 4},       {"POLINOMIO", ObjectTag::Spline, 3, 4},
      {"PARABOLA", ObjectTag::Parabola, -1, 6},   {"RECTA", ObjectTag::Recta, -1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    OneFunctionChart s(c.kind, {{0, 1}, {1, 3}, {2, 2}, {3, 5}});
    s.f->SetPenWidth(7);
    TGObjectList& members = s.Members();
    ASSERT_EQ(members.size(), 5u);  // the curve and four marks
    TGObjeto& curve = *members[0];
    EXPECT_EQ(curve.Tag(), c.curve);
    if (c.splineType >= 0) EXPECT_EQ(dynamic_cast<TGSpline&>(curve).SplineType, c.splineType);
    ASSERT_EQ(curve.Points.size(), c.points);
    const TGPoint last = s.chart.DataToPaper(3, 5);
    EXPECT_DOUBLE_EQ(curve.Points.back().X, last.X);
    EXPECT_DOUBLE_EQ(curve.Points.back().Y, last.Y);
    // The curve takes the function's style; the marks keep theirs.
    EXPECT_EQ(curve.GetPenWidth(), 7);
    EXPECT_EQ(members[1]->GetPenWidth(), 1);
    if (c.points == 6) {
      const TPlotArea area = s.chart.PlotArea();
      EXPECT_DOUBLE_EQ(curve.Points[0].X, area.Left);
      EXPECT_DOUBLE_EQ(curve.Points[0].Y, area.Top);
      EXPECT_DOUBLE_EQ(curve.Points[1].X, area.Right);
      EXPECT_DOUBLE_EQ(curve.Points[1].Y, area.Bottom);
    }
  }
}

TEST(ChartFunction, PointsWithoutMarksStillShowTheirLabels) {
  SetCurrentLocale(UserLocale{});
  OneFunctionChart s("PUNTOS", {{1, 2}, {3, 4}});
  s.f->MarkPoints = false;
  s.f->LabelCoords = true;
  s.f->XDecimals = 1;
  s.f->YDecimals = 0;
  const std::vector<TGObjeto*> marks = s.OfTag(ObjectTag::Punto);
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_TRUE(marks[0]->Hidden);
  const std::vector<TGObjeto*> labels = s.OfTag(ObjectTag::Texto);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(dynamic_cast<TGTexto*>(labels[1])->Text, "(3,4)");
  const TGPoint at = s.chart.DataToPaper(3, 4);
  EXPECT_DOUBLE_EQ(labels[1]->Points[0].X, at.X + 0.05);
  EXPECT_DOUBLE_EQ(labels[1]->Points[0].Y, at.Y);
}

// The marker lines and label of the point (3, 4) for each combination of lines.
TEST(ChartFunction, MarkerLinesAndLabelsByCombination) {
  UserLocale comma;
  comma.decimalSeparator = ',';
  SetCurrentLocale(comma);
  struct Case {
    bool v, h;
    const char* text;
    int alignment;
  };
  const Case cases[] = {{true, true, "P(3,5mm,4,25kN)", 0},
                        {true, false, "P3,5mm", 1},
                        {false, true, "P4,25kN", 0},
                        {false, false, "P(3,5mm,4,25kN)", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    OneFunctionChart s("PUNTOS", {{1, 1}, {3.5, 4.25}});
    s.chart.XUnits = "mm";
    s.chart.YUnits = "kN";
    s.f->VerticalLines = c.v;
    s.f->HorizontalLines = c.h;
    s.f->LabelCoords = true;
    s.f->PointText = "P";
    s.chart.Recalculate();
    const TPlotArea area = s.chart.PlotArea();
    const TGPoint at = s.chart.DataToPaper(3.5, 4.25);
    std::vector<TGObjeto*> lines = s.OfTag(ObjectTag::Linea);
    ASSERT_EQ(lines.size(), (c.v ? 2u : 0u) + (c.h ? 2u : 0u));
    if (c.v) {
      TGObjeto& line = *lines[c.h ? 2 : 1];  // the second point's vertical line
      EXPECT_DOUBLE_EQ(line.Points[0].X, at.X);
      EXPECT_DOUBLE_EQ(line.Points[0].Y, c.h ? at.Y : area.Top);
      EXPECT_DOUBLE_EQ(line.Points[1].Y, area.Bottom);
      EXPECT_EQ(line.Pen.Color, 255);
      EXPECT_EQ(line.Pen.Width, 2);
    }
    if (c.h) {
      TGObjeto& line = *lines.back();
      EXPECT_DOUBLE_EQ(line.Points[0].X, area.Left);
      EXPECT_DOUBLE_EQ(line.Points[1].X, c.v ? at.X : area.Right);
      EXPECT_DOUBLE_EQ(line.Points[1].Y, at.Y);
    }
    auto* label = dynamic_cast<TGTexto*>(s.OfTag(ObjectTag::Texto).back());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text, c.text);
    EXPECT_EQ(label->Alignment, c.alignment);
    if (c.v && !c.h) EXPECT_DOUBLE_EQ(label->Points[0].Y, area.Top - 0.05);
    if (c.h && !c.v) EXPECT_DOUBLE_EQ(label->Points[0].X, area.Right + 0.05);
  }
  SetCurrentLocale(UserLocale{});
}

TEST(ChartFunction, PercentChartsStandVerticalLineLabelsUpright) {
  OneFunctionChart s("PUNTOS", {{1, 20}, {3, 60}});
  s.chart.PercentY = true;
  s.f->VerticalLines = true;
  s.f->LabelCoords = true;
  s.chart.Recalculate();
  auto* label = dynamic_cast<TGTexto*>(s.OfTag(ObjectTag::Texto).back());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->Alignment, 0);
  EXPECT_EQ(label->GetFontSize(), 24);
  EXPECT_NEAR(label->Angle, -std::numbers::pi / 2, 1e-12);
  const TGPoint at = s.chart.DataToPaper(3, 60);
  EXPECT_DOUBLE_EQ(label->Points[0].X, at.X + 30.0 / 400);
  EXPECT_DOUBLE_EQ(label->Points[0].Y, s.chart.PlotArea().Top - 0.05);
}

TEST(ChartFunction, StatisticsLine) {
  UserLocale comma;
  comma.decimalSeparator = ',';
  SetCurrentLocale(comma);
  TGFuncion f("PUNTOS");
  EXPECT_EQ(f.StatsText(), "");
  f.Data = {{0, 2}, {1, 4}, {2, 9}};
  // Mean 5, variance (9 + 1 + 16) / 2 = 13.
  EXPECT_EQ(f.StatsText(), Doc("Media :5,00 +/- 3,61, Varianza: 13,00, Coef. variación: 0,72"));
  f.Data = {{0, 0.5}};
  EXPECT_EQ(f.StatsText(), Doc("Media :0,50 +/- 0,00, Varianza: 0,00, Coef. variación: 0,00"));
  SetCurrentLocale(UserLocale{});
}

// ---- Pixels

// Whether the colour is found within one pixel of the paper point.
bool Near(PageImage& page, double x, double y, int color) {
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      if (page.Pixel(page.X(x) + dx, page.Y(y) + dy) == color) return true;
  return false;
}

// A chart (2, 2)-(12, 8) of a blue polyline from (0, 0) to (100, 100): no gaps, x and y
// graded in steps of 1 with lines at every 5 and 10.
struct RenderedChart {
  RenderedChart() : chart(2, 2, 12, 8) {
    f = chart.AddFunction(std::make_unique<TGFuncion>("POLILINEA"));
    f->Data = {{0, 0}, {40, 100}, {100, 0}};
    f->SetColor(kBlue);
    f->SetPenWidth(4);
    f->MarkPoints = false;
  }
  TGGrafica chart;
  TGFuncion* f;
};

TEST(ChartDraw, FrameGridAndCurveAtTheirPlaces) {
  RenderedChart r;
  PageImage page(TTargetKind::Printer);
  r.chart.Draw(page.surface);
  const TPlotArea a = r.chart.PlotArea();
  const double midY = (a.Top + a.Bottom) / 2;
  // The plot frame in the chart's text colour.
  EXPECT_TRUE(Near(page, a.Left, midY + 0.3, kBlack));
  EXPECT_TRUE(Near(page, a.Right, midY + 0.3, kBlack));
  EXPECT_TRUE(Near(page, (a.Left + a.Right) / 2 + 0.1, a.Bottom, kBlack));
  // Tenth line at x = 70, fifth line at x = 75, nothing at x = 72.
  const double y = a.Bottom - 0.3;
  EXPECT_TRUE(Near(page, r.chart.DataToPaper(70, 0).X, y, 0x999999));
  EXPECT_TRUE(Near(page, r.chart.DataToPaper(75, 0).X, y, 0xBBBBBB));
  EXPECT_EQ(page.At(r.chart.DataToPaper(72, 0).X, y), kWhite);
  // The curve through its middle data point and halfway along its first segment.
  const TGPoint top = r.chart.DataToPaper(40, 100);
  EXPECT_TRUE(Near(page, top.X, top.Y + 0.02, kBlue));
  const TGPoint half = r.chart.DataToPaper(20, 50);
  EXPECT_TRUE(Near(page, half.X, half.Y, kBlue));
  // The title band above the plot holds ink around its middle (the top y label reaches
  // into the band left of the plot).
  page.target.Flush();
  const QRect title(QPoint(page.X(a.Left), page.Y(2)), QPoint(page.X(12), page.Y(a.Top - 0.2)));
  const QRect ink = InkBox(page.image, title, [](QColor c) { return c != QColor(Qt::white); });
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_NEAR(ink.center().x(), page.X(7), 8);
}

TEST(ChartDraw, MarkerLinesInTheMarkerColour) {
  RenderedChart r;
  r.f->VerticalLines = true;
  r.chart.MarkerColor = kRed;
  PageImage page(TTargetKind::Printer);
  r.chart.Draw(page.surface);
  const TGPoint p = r.chart.DataToPaper(40, 100);
  // From the top of the plot to its bottom, through the point.
  EXPECT_TRUE(Near(page, p.X, r.chart.PlotArea().Bottom - 0.2, kRed));
}

TEST(ChartDraw, ChartWithoutFunctionsDrawsNothing) {
  TGGrafica chart(2, 2, 12, 8);
  PageImage page(TTargetKind::Printer);
  chart.Draw(page.surface);
  page.target.Flush();
  const QRect area(QPoint(page.X(1.5), page.Y(1.5)), QPoint(page.X(12.5), page.Y(8.5)));
  EXPECT_TRUE(InkBox(page.image, area, [](QColor c) { return c != QColor(Qt::white); }).isEmpty());
}

TEST(ChartDraw, FastRedrawShowsOnlyTheFrame) {
  RenderedChart r;
  PageImage page(TTargetKind::Printer);
  page.surface.FastDraw = 1;
  r.chart.Draw(page.surface);
  const TPlotArea a = r.chart.PlotArea();
  EXPECT_EQ(page.At(r.chart.DataToPaper(70, 0).X, a.Bottom - 0.3), kWhite);
  const TGPoint half = r.chart.DataToPaper(20, 50);
  EXPECT_FALSE(Near(page, half.X, half.Y, kBlue));
}

}  // namespace
}  // namespace pel::test
