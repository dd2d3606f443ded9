/*
 * Checks the curve objects through the values they leave behind. Each test fills Points, and
 * sometimes a SplineType or a window, then calls Recalculate or Draw. It then inspects the derived
 * Samples, Controls, Closed flag, coefficients, segment ends or page pixels. Samples and the value
 * queries are read only after Recalculate, while the drawing tests call Draw directly and still
 * expect the shape to appear. The record test reads text records with test::ReadAll and writes
 * them back with test::WriteAll, so it pins the file layout, including two older spline endings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DrawTestSupport.h"
#include "ObjectTestSupport.h"
#include "objects/GCurves.h"
#include "objects/GGrupo.h"

namespace pel {
namespace {

using test::Lines;

// True when any sample lies within 1e-9 in both coordinates of (x, y); a curve that only passes
// near a point does not count.
bool Passes(const TGSpline& s, double x, double y) {
  for (const TGPoint& p : s.Samples)
    if (std::fabs(p.X - x) < 1e-9 && std::fabs(p.Y - y) < 1e-9) return true;
  return false;
}

TEST(Spline, CatmullRomPassesThroughEveryPoint) {
  TGSpline s;
  s.Points = {{0, 0}, {1, 1}, {2, 0}};
  s.Recalculate();
  EXPECT_FALSE(s.Closed);
  // Each end index appears twice and the middle one once, so every one of the two segments has a
  // control on each side of it.
  EXPECT_EQ(s.Controls, (std::vector<int>{0, 0, 1, 2, 2}));
  EXPECT_TRUE(Passes(s, 0, 0));
  EXPECT_TRUE(Passes(s, 1, 1));
  EXPECT_TRUE(Passes(s, 2, 0));
  // A successful Recalculate clears Dirty; the one-point test below shows the flag stays set when
  // nothing could be computed.
  EXPECT_FALSE(s.Dirty);
}

TEST(Spline, ClosedOnlyWhenTheEndsMeetWithinHalfACentimetre) {
  // The last point sits gap cm to the right of the first: 0.3 counts as closed but 0.5 does not,
  // so the limit is strictly below half a centimetre, and 0 is an exact meeting.
  const struct { double gap; bool closed; } cases[] = {{0.3, true}, {0.5, false}, {0.0, true}};
  for (const auto& c : cases) {
    TGSpline s;
    s.Points = {{5, 5}, {8, 5}, {8, 8}, {5 + c.gap, 5}};
    s.Recalculate();
    EXPECT_EQ(s.Closed, c.closed) << c.gap;
  }
  // A polynomial spline is not marked closed here even though its last point repeats the first
  // exactly.
  TGSpline polynomial;
  polynomial.SplineType = kSplinePolynomial;
  polynomial.Points = {{5, 5}, {8, 5}, {8, 8}, {5, 5}};
  polynomial.Recalculate();
  EXPECT_FALSE(polynomial.Closed);
}

TEST(Spline, OnePointDrawsNothingAndStaysDirty) {
  test::PageImage page;
  TGSpline s;
  s.Points = {{3, 3}};
  // Draw runs without a prior Recalculate; one point gives no curve, so Dirty stays true, MaxX
  // reports 0 and the paper under the point stays white.
  s.Draw(page.surface);
  EXPECT_TRUE(s.Dirty);
  EXPECT_EQ(s.MaxX(), 0);
  EXPECT_EQ(page.At(3, 3), test::kWhite);
}

TEST(Spline, PolynomialMergesEqualAbscissasIntoTheirMean) {
  TGSpline s;
  s.SplineType = kSplinePolynomial;
  // Points 1 and 2 share x = 1, so Recalculate keeps one point there at the mean y, (2 + 4) / 2 =
  // 3, leaving three points for the fit.
  s.Points = {{0, 0}, {1, 2}, {1, 4}, {2, 0}};
  s.Recalculate();
  EXPECT_DOUBLE_EQ(s.Points[1].Y, 3);  // the object's own point changes
  // Through (0,0), (1,3), (2,0): y = -3x^2 + 6x.
  EXPECT_NEAR(s.ValueAtX(0.5), -3 * 0.25 + 3, 0.01);
  EXPECT_NEAR(s.ValueAtX(1), 3, 1e-9);
}

TEST(Spline, SamplingStaysWithinItsBudget) {
  TGSpline s;
  // Two hundred points alternate between y = 0 and y = 10 every 0.1 cm, a zigzag of steep
  // segments.
  for (int i = 0; i < 200; ++i) s.Points.push_back({i * 0.1, (i % 2) * 10.0});
  s.Recalculate();
  // The sample count stays between one per point (200) and seven per point (1400).
  EXPECT_LE(s.Samples.size(), 1400u);
  EXPECT_GE(s.Samples.size(), 200u);
}

TEST(Spline, ValueAtOutsideTheCurveIsTheNearestEnd) {
  TGSpline s;
  s.SplineType = kSplinePolyline;
  s.Points = {{1, 5}, {2, 7}, {3, 6}};
  s.Recalculate();
  // Left of the first x the first point's y (5) comes back, and right of the last x the last
  // point's y (6).
  EXPECT_DOUBLE_EQ(s.ValueAtX(0), 5);
  EXPECT_DOUBLE_EQ(s.ValueAtX(9), 6);
  // Inside, values are linear: halfway from (1,5) to (2,7) gives 6. ValueAtY(6.5) answers 1.75 on
  // the first segment, although the second segment also reaches 6.5 at x = 2.5.
  EXPECT_DOUBLE_EQ(s.ValueAtX(1.5), 6);
  EXPECT_DOUBLE_EQ(s.ValueAtY(6.5), 1.75);
  TGSpline empty;
  // A spline with no points answers 0.
  EXPECT_EQ(empty.ValueAtX(1), 0);
}

TEST(Circle, InscribedEllipseStartsAtTopCentre) {
  // The box (0,0)-(4,2) gives an ellipse centred at (2,1) with semi-axes 2 and 1; the first sample
  // is its top centre (2,0).
  TGCirculo c(0, 0, 4, 2);
  c.Recalculate();
  ASSERT_FALSE(c.Samples.empty());
  EXPECT_NEAR(c.Samples.front().X, 2, 1e-12);
  EXPECT_NEAR(c.Samples.front().Y, 0, 1e-12);
  for (const TGPoint& p : c.Samples) {
    // Every sample must satisfy the ellipse equation ((x-2)/2)^2 + (y-1)^2 = 1.
    const double e = std::pow((p.X - 2) / 2, 2) + std::pow(p.Y - 1, 2);
    EXPECT_NEAR(e, 1, 1e-9);
  }
  EXPECT_NEAR(c.MinX(), 0, 1e-9);
  EXPECT_NEAR(c.MaxY(), 2, 1e-9);
}

TEST(Circle, FilledCircleFillsItsInsideOnly) {
  test::PageImage page;
  // The box (5,5)-(9,9) gives a circle of radius 2 centred at (7,7). The point (5.3,5.3) is about
  // 2.4 cm from the centre, so it lies inside the box but outside the circle.
  TGCirculo c(5, 5, 9, 9);
  c.SetFilled(true);
  c.SetFillColor(test::kRed);
  c.Draw(page.surface);
  EXPECT_EQ(page.At(7, 7), test::kRed);
  EXPECT_EQ(page.At(5.3, 5.3), test::kWhite);  // corner of the box, outside the circle
  EXPECT_EQ(page.At(10, 7), test::kWhite);
}

TEST(Curves, RecordsRoundTripIncludingOldSplineForms) {
  const std::string records = Lines({
      "[SPLINE]", "POINTS", "2", "0", "0", "10000", "10000", "PEN", "3", "255", "BRUSH", "0", "1",
      "4", "VER-2", "N", "2", "N", "[/SPLINE]",
      "[CIRCULO]", "POINTS", "5", "0", "0", "40000", "0", "40000", "20000", "0", "20000", "0", "0",
      "PEN", "1", "0", "BRUSH", "255", "0", "VER-2", "N", "0", "N", "[/CIRCULO]",
      "[PARABOLA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "VER-2", "N", "0", "N",
      "[/PARABOLA]",
      "[RECTA]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1", "VER-2", "N", "0", "N", "[/RECTA]",
  });
  auto list = test::ReadAll(records);
  ASSERT_EQ(list.size(), 4u);
  // The line "4" after the brush values is read as SplineType 4.
  EXPECT_EQ(static_cast<TGSpline&>(*list[0]).SplineType, 4);
  // A [CIRCULO] record has no type line yet reads as a spline of ellipse arcs, hence the cast.
  EXPECT_EQ(static_cast<TGSpline&>(*list[1]).SplineType, kSplineEllipseArcs);
  EXPECT_EQ(list[2]->ClassName(), std::string("TGParabola"));
  EXPECT_EQ(list[3]->ClassName(), std::string("TGRecta"));
  // Writing must reproduce the input exactly, so no record gains or loses a line on the way.
  EXPECT_EQ(test::WriteAll(list), records);

  // A spline ending in NOPASA or SIPASA after its brush, with no type or trailer, reads as type 1
  // or 0. The record after it must still read normally, with type 3.
  const struct { const char* word; int type; } old[] = {{"NOPASA", 1}, {"SIPASA", 0}};
  for (const auto& o : old) {
    auto read = test::ReadAll(Lines({"[SPLINE]", "POINTS", "0", "PEN", "1", "0", "BRUSH", "0", "1",
                                     o.word, "[/SPLINE]", "[SPLINE]", "POINTS", "0", "PEN", "1",
                                     "0", "BRUSH", "0", "1", "3", "VER-2", "N", "0", "N",
                                     "[/SPLINE]"}));
    ASSERT_EQ(read.size(), 2u) << o.word;
    EXPECT_EQ(static_cast<TGSpline&>(*read[0]).SplineType, o.type);
    EXPECT_EQ(static_cast<TGSpline&>(*read[1]).SplineType, 3);
  }
}

TEST(Regression, EqualAbscissasGiveAHorizontalLineInsideTheWindowOnly) {
  TGRecta r;
  // The first two points are the window (0,0)-(10,10) and the rest are data. Both data points have
  // x = 3, so the fit is the horizontal line y = 3, the mean of 2 and 4.
  r.Points = {{0, 0}, {10, 10}, {3, 2}, {3, 4}};
  r.Recalculate();
  EXPECT_EQ(r.Slope, 0);
  EXPECT_DOUBLE_EQ(r.Intercept, 3);
  EXPECT_DOUBLE_EQ(r.SegStart.X, 0);
  EXPECT_DOUBLE_EQ(r.SegEnd.X, 10);
  // XAtValue on this horizontal line answers 0.
  EXPECT_EQ(r.XAtValue(5), 0);

  TGRecta outside;
  // The window's y range, 0 to 1, does not contain y = 3, so the segment collapses to a single x.
  outside.Points = {{0, 0}, {10, 1}, {3, 2}, {3, 4}};
  outside.Recalculate();
  EXPECT_EQ(outside.SegStart.X, outside.SegEnd.X);
}

TEST(Regression, SegmentClippedToTheWindow) {
  TGRecta r;
  // The window corners are given maximum first and are expected back in order; the data lie on y =
  // x.
  r.Points = {{10, 10}, {0, 0}, {1, 1}, {2, 2}, {3, 3}};  // window given reversed
  r.Recalculate();
  EXPECT_DOUBLE_EQ(r.Points[0].X, 0);
  EXPECT_NEAR(r.Slope, 1, 1e-12);
  EXPECT_NEAR(r.ValueAtX(4), 4, 1e-12);
  EXPECT_NEAR(r.XAtValue(7), 7, 1e-12);
  EXPECT_DOUBLE_EQ(r.SegStart.X, 0);
  EXPECT_DOUBLE_EQ(r.SegEnd.X, 10);
}

TEST(Parabola, FitsExactDataAndNormalisesItsWindow) {
  TGParabola p;
  // y = 0.5x^2 - x + 2 through five points, window (10,20)-(0,0) reversed.
  p.Points = {{10, 20}, {0, 0}};
  for (double x : {0.0, 1.0, 2.0, 3.0, 4.0}) p.Points.push_back({x, 0.5 * x * x - x + 2});
  p.Recalculate();
  EXPECT_NEAR(p.CoefA, 0.5, 1e-9);
  EXPECT_NEAR(p.CoefB, -1, 1e-9);
  EXPECT_NEAR(p.CoefC, 2, 1e-9);
  // Recalculate orders the window: Points[0] becomes the minimum corner (0,0) and Points[1] the
  // maximum (10,20), and MaxX reports the window's right edge.
  EXPECT_EQ(p.Points[0].X, 0);
  EXPECT_EQ(p.Points[1].Y, 20);
  EXPECT_EQ(p.MaxX(), 10);
}

TEST(Parabola, ReversedWindowDrawsTheSame) {
  // Draws y = 2x with a 10-wide pen inside window a-b and returns the pixel at (4,8), which lies
  // on the line.
  auto draw = [](TGPoint a, TGPoint b) {
    test::PageImage page;
    TGParabola p;
    p.Points = {a, b, {2, 4}, {4, 8}, {6, 12}, {8, 16}};  // y = 2x
    p.Pen.Width = 10;
    p.Draw(page.surface);
    return page.At(4, 8);
  };
  EXPECT_EQ(draw({1, 1}, {9, 19}), test::kBlack);
  EXPECT_EQ(draw({9, 19}, {1, 1}), test::kBlack);
}

TEST(Parabola, ConvertedKeepsTheVisiblePieceAsOneSpline) {
  TGParabola p;
  // The window (0,0)-(10,5) cuts y = x^2 at x = √5 ≈ 2.24, so the visible piece runs from x = 0 to
  // there with no point above y = 5.
  p.Points = {{0, 0}, {10, 5}, {0, 0}, {5, 25}, {10, 100}, {2, 4}};  // y = x^2
  p.Pen.Color = test::kRed;
  auto converted = p.Converted();
  auto* spline = dynamic_cast<TGSpline*>(converted.get());
  ASSERT_NE(spline, nullptr);
  EXPECT_EQ(spline->Pen.Color, test::kRed);
  ASSERT_GE(spline->Points.size(), 2u);
  EXPECT_NEAR(spline->Points.front().X, 0, 1e-9);
  for (const TGPoint& q : spline->Points) EXPECT_LE(q.Y, 5 + 1e-9);

  TGParabola few;
  // With a single data point after the window, Converted yields an empty TGGrupo instead of a
  // spline.
  few.Points = {{0, 0}, {1, 1}, {0, 0}};
  auto empty = few.Converted();
  auto* group = dynamic_cast<TGGrupo*>(empty.get());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->ChildCount(), 0);
}

}  // namespace
}  // namespace pel
