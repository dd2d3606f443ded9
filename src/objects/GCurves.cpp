/*
 * Turns the points of the curve objects into drawable shapes. TGSpline builds Controls (indices
 * into Points, with the ends doubled or wrapped) and then Samples by one of several kinds:
 * Catmull-Rom, quadratic, ellipse arcs, interpolating polynomial or the bare polyline. TGCirculo
 * is a closed ellipse-arc spline through the corners of a box. TGParabola and TGRecta fit a
 * least-squares parabola or line to their points from index 2 on and show it inside the window
 * that points 0 and 1 span. Recalculate fills the cached state that Draw, the spline bound getters
 * and the value lookups read; those getters and lookups recalculate first while Dirty.
 */
#include "objects/GCurves.h"

#include <algorithm>
#include <cmath>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "objects/GGrupo.h"
#include "support/Numbers.h"

namespace pel {
namespace {

// Samples per centimetre of curve (|dx| + |dy|) that a segment wants.
constexpr double kResolution = 20;

// Used both as a segment's length for sampling and as the 0.5 cm closing test.
double Manhattan(const TGPoint& a, const TGPoint& b) {
  return std::fabs(a.X - b.X) + std::fabs(a.Y - b.Y);
}

// Example: a segment 1.3 cm long wants RoundHalfEven(26) + 2 = 28 steps.
int WantedSteps(double length) { return static_cast<int>(RoundHalfEven(length * kResolution)) + 2; }

// Steps of one segment: what it wants, capped by its share of what is left of the budget.
int SegmentSteps(size_t samplesSoFar, int divisor, int want) {
  // Each segment pushes k + 1 samples, hence the -1; the cap is at least 1, so k is never 0 and
  // the later divisions by k are defined.
  const double left = static_cast<double>(kSplineSampleBudget) - static_cast<double>(samplesSoFar);
  const int cap = std::max(static_cast<int>(RoundHalfEven(left / divisor)) - 1, 1);
  return std::min(cap, want);
}

// Window corners of a parabola or regression line: points 0 and 1 ordered so that point 0
// is the minimum corner.
void NormaliseWindow(TGPointList& points) {
  if (points.size() < 2) return;
  // X and Y are ordered separately, so corners given along the other diagonal still end as minimum
  // and maximum.
  if (points[1].X < points[0].X) std::swap(points[0].X, points[1].X);
  if (points[1].Y < points[0].Y) std::swap(points[0].Y, points[1].Y);
}

double WindowMax(const TGObjeto& o, bool x) {
  const TGPoint* a = o.Point(0);
  const TGPoint* b = o.Point(1);
  // Without a point 0 the window bound is 0.
  if (!a) return 0;
  return x ? std::max(a->X, b->X) : std::max(a->Y, b->Y);
}

double WindowMin(const TGObjeto& o, bool x) {
  const TGPoint* a = o.Point(0);
  const TGPoint* b = o.Point(1);
  if (!a) return 0;
  return x ? std::min(a->X, b->X) : std::min(a->Y, b->Y);
}

// Curves are drawn with their pen, reduced to the thinnest line while the view is dragged.
void CurvePen(TGLaser& surface, const TGPen& pen) {
  // Width 0 gives the thinnest pen.
  surface.SetPen(pen.Color, surface.FastDraw ? 0 : pen.Width);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGSpline

TGSpline::TGSpline() {
  MaxPoints = 0;
  MinPoints = 2;
}

double TGSpline::MaxX() {
  // The bounds include samples that overshoot the control points, not only the points themselves.
  if (Dirty) Recalculate();
  return BoundMaxX;
}
double TGSpline::MinX() {
  if (Dirty) Recalculate();
  return BoundMinX;
}
double TGSpline::MaxY() {
  if (Dirty) Recalculate();
  return BoundMaxY;
}
double TGSpline::MinY() {
  if (Dirty) Recalculate();
  return BoundMinY;
}

void TGSpline::Recalculate() {
  const int n = static_cast<int>(Points.size());
  if (n < 2) return;

  Controls.clear();
  // Closed needs at least four points with the last within 0.5 cm (|dx| + |dy|) of the first; a
  // polynomial is never closed.
  Closed = n >= 4 && Manhattan(Points.front(), Points.back()) < 0.5 &&
           SplineType != kSplinePolynomial;
  if (!Closed) {
    // The ends appear twice so that the curve starts and ends on them.
    Controls.push_back(0);
    // Example n = 3: Controls become 0, 0, 1, 2, 2.
    for (int i = 0; i < n; ++i) Controls.push_back(i);
    Controls.push_back(n - 1);
  } else {
    // The last point stands for the first and is dropped; the wrap then repeats 0 (and 1, and 2
    // for Catmull-Rom) so the last segments join the start. Example n = 5 Catmull-Rom: 0, 1, 2, 3,
    // 0, 1, 2, giving segments 1-2, 2-3, 3-0 and 0-1.
    for (int i = 0; i < n - 1; ++i) Controls.push_back(i);
    Controls.push_back(0);
    if (SplineType != kSplinePolyline) Controls.push_back(1);
    if (SplineType == kSplineCatmullRom) Controls.push_back(2);
  }

  if (SplineType == kSplinePolynomial) {
    // The doubled open ends have equal X and merge here without changing Y.
    std::stable_sort(Controls.begin(), Controls.end(),
                     [this](int a, int b) { return Points[a].X < Points[b].X; });
    // A function of x has one value per x: equal abscissas merge into their mean.
    for (int i = static_cast<int>(Controls.size()) - 1; i >= 1; --i) {
      TGPoint& earlier = Points[Controls[i - 1]];
      const TGPoint& later = Points[Controls[i]];
      if (earlier.X == later.X) {
        earlier.Y = (earlier.Y + later.Y) / 2;
        Controls.erase(Controls.begin() + i);
      }
    }
  }

  Sample();

  // Bounds start from the box of the control points and are widened by the samples.
  BoundMaxX = TGObjeto::MaxX();
  BoundMinX = TGObjeto::MinX();
  BoundMaxY = TGObjeto::MaxY();
  BoundMinY = TGObjeto::MinY();
  size_t counted = Samples.size();
  // The last sample is left out of the bounds unless the curve is closed and filled.
  if (!(Closed && IsFilled()) && counted > 0) --counted;
  for (size_t i = 0; i < counted; ++i) {
    const TGPoint& p = Samples[i];
    BoundMaxX = std::max(BoundMaxX, p.X);
    BoundMinX = std::min(BoundMinX, p.X);
    BoundMaxY = std::max(BoundMaxY, p.Y);
    BoundMinY = std::min(BoundMinY, p.Y);
  }

  TGObjeto::Recalculate();
}

void TGSpline::Sample() {
  Samples.clear();
  const int m = static_cast<int>(Controls.size());
  auto C = [this](int i) -> const TGPoint& { return Points[Controls[i]]; };

  switch (SplineType) {
    case kSplineCatmullRom:
      // Each window of four controls gives a cubic Hermite piece from p1 to p2 whose tangents are
      // half the chords of the neighbours; the divisor is one more than the segments left
      // including this one.
      for (int i = 0; i + 3 < m; ++i) {
        const TGPoint &p0 = C(i), &p1 = C(i + 1), &p2 = C(i + 2), &p3 = C(i + 3);
        const int k = SegmentSteps(Samples.size(), m - i - 2, WantedSteps(Manhattan(p1, p2)));
        const double m1x = (p2.X - p0.X) / 2, m1y = (p2.Y - p0.Y) / 2;
        const double m2x = (p3.X - p1.X) / 2, m2y = (p3.Y - p1.Y) / 2;
        for (int j = 0; j <= k; ++j) {
          // At t = 0 only h00 is 1 (the sample is p1); at t = 1 only h01 is 1 (p2), so adjacent
          // pieces share their joining sample twice.
          const double t = static_cast<double>(j) / k, t2 = t * t, t3 = t2 * t;
          const double h00 = 2 * t3 - 3 * t2 + 1, h10 = t3 - 2 * t2 + t;
          const double h01 = -2 * t3 + 3 * t2, h11 = t3 - t2;
          Samples.push_back({h00 * p1.X + h10 * m1x + h01 * p2.X + h11 * m2x,
                             h00 * p1.Y + h10 * m1y + h01 * p2.Y + h11 * m2y});
        }
      }
      break;
    case kSplineQuadratic:
      for (int i = 0; i + 2 < m; ++i) {
        const TGPoint &P = C(i), &Q = C(i + 1), &R = C(i + 2);
        // Here the divisor equals the segments left including this one.
        const int k = SegmentSteps(Samples.size(), m - i - 2,
                                   WantedSteps(Manhattan(P, Q) + Manhattan(Q, R)));
        for (int j = 0; j <= k; ++j) {
          const double t = static_cast<double>(j) / k;
          // Runs from the midpoint of P and Q (t = 0) to the midpoint of Q and R (t = 1), pulled
          // towards Q; with the doubled open ends the first midpoint is point 0 itself.
          Samples.push_back({(P.X / 2 - Q.X + R.X / 2) * t * t + (Q.X - P.X) * t + (P.X + Q.X) / 2,
                             (P.Y / 2 - Q.Y + R.Y / 2) * t * t + (Q.Y - P.Y) * t + (P.Y + Q.Y) / 2});
        }
      }
      break;
    case kSplineEllipseArcs:
      if (m >= 3) {
        // One step count for every arc: min(990 / (m - 2), 200), rounded, at least 1. A TGCirculo
        // has m = 6, so k = min(247.5, 200) = 200 and four arcs of 201 samples each.
        const int k = std::max<int>(
            1, static_cast<int>(RoundHalfEven(std::min(990.0 / (m - 2), 10 * kResolution))));
        for (int i = 1; i + 1 < m; ++i) {
          const TGPoint &P = C(i - 1), &Q = C(i), &R = C(i + 1);
          const double ux = (Q.X - P.X) / 2, uy = (Q.Y - P.Y) / 2;
          const double wx = (Q.X - R.X) / 2, wy = (Q.Y - R.Y) / 2;
          // The centre is the midpoint of P and R. The arc starts at phi = pi/2 on the midpoint of
          // P and Q and ends at phi = 0 on the midpoint of Q and R; for a box's corners this
          // traces the ellipse inscribed in the box.
          const double ox = Q.X - ux - wx, oy = Q.Y - uy - wy;
          for (int j = 0; j <= k; ++j) {
            const double phi = static_cast<double>(k - j) / k * (M_PI / 2);
            const double c = std::cos(phi), s = std::sin(phi);
            Samples.push_back({ox + ux * c + wx * s, oy + uy * c + wy * s});
          }
        }
      }
      break;
    case kSplinePolynomial: {
      // Lagrange form: w_q = y_q / prod(x_q - x_j).
      std::vector<double> xs(m), w(m);
      for (int q = 0; q < m; ++q) xs[q] = C(q).X;
      for (int q = 0; q < m; ++q) {
        double prod = 1;
        for (int j = 0; j < m; ++j)
          if (j != q) prod *= xs[q] - xs[j];
        w[q] = C(q).Y / prod;
      }
      // Samples are evenly spaced in X between neighbouring controls and each is the full Lagrange
      // sum, m * m products per sample.
      for (int q = 0; q + 1 < m; ++q) {
        const TGPoint &a = C(q), &b = C(q + 1);
        const int k = SegmentSteps(Samples.size(), m - q - 1, WantedSteps(Manhattan(a, b)));
        for (int j = 0; j <= k; ++j) {
          const double X = a.X + (b.X - a.X) * j / k;
          double Y = 0;
          for (int i = 0; i < m; ++i) {
            double prod = w[i];
            for (int jj = 0; jj < m; ++jj)
              if (jj != i) prod *= X - xs[jj];
            Y += prod;
          }
          Samples.push_back({X, Y});
        }
      }
      break;
    }
    default:  // kSplinePolyline and kinds this viewer does not know
      // The control points themselves, so the doubled ends of an open curve appear twice.
      for (int i = 0; i < m; ++i) Samples.push_back(C(i));
      break;
  }
}

void TGSpline::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 2 || Samples.size() < 2) return;
  CurvePen(surface, Pen);
  std::vector<TPoint> px;
  px.reserve(Samples.size());
  for (const TGPoint& p : Samples) px.push_back({surface.PixelX(p.X), surface.PixelY(p.Y)});
  // The fill is used only for a closed, filled curve on a surface that is not drawing fast;
  // otherwise the outline is drawn.
  if (Closed && IsFilled() && !surface.FastDraw) {
    surface.SetBrush(kFillSolid, GetFillColor());
    // Every sample goes into the fill, however many there are, so long outlines close.
    surface.PolygonPx(px);
    return;
  }
  // One polyline rather than a line per sample pair: a curve may hold a thousand samples.
  surface.PolylinePx(px);
}

void TGSpline::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  // Only the spline kind goes between the record's start and end.
  WriteInteger(s, SplineType);
  WriteRecordEnd(s);
}

void TGSpline::ReadSplineRecord(TStream& s, bool readType) {
  ReadCommon(s);
  if (readType) {
    const std::string next = PeekLine(s);
    // A line starting with "[/" closes the record: no kind is stored and the current SplineType
    // stays.
    if (next.rfind("[/", 0) != 0) {
      // Old files name the kind with a word that the trailer reader then skips.
      if (next == "NOPASA") SplineType = kSplineQuadratic;
      else if (next == "SIPASA") SplineType = kSplineCatmullRom;
      else SplineType = ReadInteger(s);
    }
  }
  ReadTrailer(s, true);
}

void TGSpline::CreateFromStream(TStream& s) { ReadSplineRecord(s, true); }

double TGSpline::ValueAtX(double x) { return ValueAt(x, true); }
double TGSpline::ValueAtY(double y) { return ValueAt(y, false); }

// The first pair of neighbouring samples whose key range holds the key is interpolated linearly:
// samples (0, 0) and (2, 4) at x = 1 give 2. With no pair holding it, the value of the nearest
// sample end is returned, or 0 when every end is 999 or more away.
double TGSpline::ValueAt(double key, bool byX) {
  if (Dirty) Recalculate();
  if (Samples.size() < 2) return 0;
  auto K = [byX](const TGPoint& p) { return byX ? p.X : p.Y; };
  auto V = [byX](const TGPoint& p) { return byX ? p.Y : p.X; };
  double result = 0;
  double best = 999;
  for (size_t i = 0; i + 1 < Samples.size(); ++i) {
    const TGPoint& a = Samples[i];
    const TGPoint& b = Samples[i + 1];
    // Ordering the pair lets curves that run backwards in the key match too.
    const TGPoint& lo = K(a) <= K(b) ? a : b;
    const TGPoint& hi = K(a) <= K(b) ? b : a;
    if (K(lo) <= key && key <= K(hi)) {
      // Both ends share the key; the first end's value avoids a division by zero.
      if (K(hi) == K(lo)) return V(lo);
      return V(lo) + (V(hi) - V(lo)) * (key - K(lo)) / (K(hi) - K(lo));
    }
    const double dLo = std::fabs(key - K(lo));
    const double dHi = std::fabs(key - K(hi));
    const double nearest = std::min(dLo, dHi);
    if (nearest < best) {
      best = nearest;
      result = dHi <= dLo ? V(hi) : V(lo);
    }
  }
  return result;
}

// ---------------------------------------------------------------------------------------
// TGCirculo

TGCirculo::TGCirculo() { SplineType = kSplineEllipseArcs; }

TGCirculo::TGCirculo(double x1, double y1, double x2, double y2) {
  // Five points with the last repeating the first, so Recalculate sees a closed ring (n = 5,
  // distance 0).
  Points = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}};
  MaxPoints = MinPoints = 5;
  RepeatFirstPoint = true;
  SplineType = kSplineEllipseArcs;
}

void TGCirculo::Recalculate() {
  // Keeps the ring closed after point 0 is moved.
  if (!Points.empty()) Points.back() = Points.front();
  TGSpline::Recalculate();
}

void TGCirculo::SaveToStream(TStream& s) {
  // No kind is written; CreateFromStream sets the ellipse arcs and reads none.
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGCirculo::CreateFromStream(TStream& s) {
  SplineType = kSplineEllipseArcs;
  ReadSplineRecord(s, false);
}

// ---------------------------------------------------------------------------------------
// TGParabola

TGParabola::TGParabola() {
  MaxPoints = 0;
  MinPoints = 5;
}

// The bounds are the window of points 0 and 1, not the curve.
double TGParabola::MaxX() { return WindowMax(*this, true); }
double TGParabola::MinX() { return WindowMin(*this, true); }
double TGParabola::MaxY() { return WindowMax(*this, false); }
double TGParabola::MinY() { return WindowMin(*this, false); }

void TGParabola::Recalculate() {
  if (Points.size() < 4) {
    // Padding example: a single point (3, 5) gains (4, 6), (5, 7) and (6, 8).
    if (Points.empty()) Points.push_back({1, 1});
    const TGPoint origin = Points[0];
    while (Points.size() < 4) {
      const double n = static_cast<double>(Points.size());
      Points.push_back({origin.X + n, origin.Y + n});
    }
  }
  NormaliseWindow(Points);

  // Sums for the normal equations of y = a x^2 + b x + c over the fitted points.
  double n = 0, sx = 0, sx2 = 0, sx3 = 0, sx4 = 0, sy = 0, sxy = 0, sx2y = 0;
  for (size_t i = 2; i < Points.size(); ++i) {
    const double x = Points[i].X, y = Points[i].Y, x2 = x * x;
    n += 1;
    sx += x;
    sx2 += x2;
    sx3 += x2 * x;
    sx4 += x2 * x2;
    sy += y;
    sxy += x * y;
    sx2y += x2 * y;
  }
  double m[3][4] = {{sx4, sx3, sx2, sx2y}, {sx3, sx2, sx, sxy}, {sx2, sx, n, sy}};
  // Elimination without row exchanges; a zero pivot leaves its row as it is and counts as 1.
  for (int c = 0; c < 3; ++c) {
    const double pivot = m[c][c];
    if (pivot != 0)
      for (int k = c; k < 4; ++k) m[c][k] /= pivot;
    for (int r = c + 1; r < 3; ++r) {
      const double f = m[r][c];
      for (int k = c; k < 4; ++k) m[r][k] -= f * m[c][k];
    }
  }
  // Back substitution through the normalised rows.
  CoefC = m[2][3];
  CoefB = m[1][3] - m[1][2] * CoefC;
  CoefA = m[0][3] - m[0][1] * CoefB - m[0][2] * CoefC;
  // Clears Dirty directly, without the base Recalculate.
  SetDirty(false);
}

void TGParabola::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 4) return;
  const int c0 = surface.PixelX(Points[0].X);
  const int c1 = surface.PixelX(Points[1].X);
  // Nothing is drawn when the window's columns do not run left to right.
  if (c1 < c0) return;
  CurvePen(surface, Pen);
  const double top = Points[0].Y, bottom = Points[1].Y;
  double prevX = 0, prevY = 0;
  bool prevInside = false;
  // One sample per pixel column, clamped into the window; a line is drawn only from a sample that
  // was inside, so stretches outside are skipped and a piece leaving the window ends on its edge.
  for (int c = c0; c <= c1; ++c) {
    const double x = surface.PaperX(c);
    const double raw = ValueAtX(x);
    const double y = std::clamp(raw, top, bottom);
    if (c > c0 && prevInside) surface.Line(prevX, prevY, x, y);
    prevInside = raw >= top && raw <= bottom;
    prevX = x;
    prevY = y;
  }
}

void TGParabola::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGParabola::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

std::unique_ptr<TGObjeto> TGParabola::Converted() {
  auto group = std::make_unique<TGGrupo>();
  // Three points or fewer give an empty group.
  if (Points.size() <= 3) return group;
  Recalculate();
  const double x0 = Points[0].X, x1 = Points[1].X, top = Points[0].Y, bottom = Points[1].Y;
  auto inside = [&](double y) { return y >= top && y <= bottom; };
  TGSpline* current = nullptr;
  int pieces = 0;
  bool prevInside = false;
  double prevX = x0;
  // 21 samples evenly across the window; each stretch inside it becomes one spline with the
  // parabola's pen and selection.
  for (int i = 0; i <= 20; ++i) {
    double x = x0 * (1 - i / 20.0) + x1 * (i / 20.0);
    double y = ValueAtX(x);
    const bool in = inside(y);
    if (prevInside && !in) {
      // Step back to where the curve leaves the window (never past the previous sample).
      while (x > prevX && !inside(y)) {
        x = std::max(prevX, x - 0.01);
        y = ValueAtX(x);
      }
      if (current && inside(y)) current->Points.push_back({x, y});
    } else if (!prevInside && in) {
      auto spline = std::make_unique<TGSpline>();
      spline->Pen.Width = Pen.Width;
      spline->Pen.Color = Pen.Color;
      spline->Selected = Selected;
      // The group owns the spline; current only points into it.
      current = static_cast<TGSpline*>(group->AddChild(std::move(spline)));
      ++pieces;
      // The piece starts on its first visible sample, not one step later.
      current->Points.push_back({x, y});
    } else if (prevInside && in && current) {
      current->Points.push_back({x, y});
    }
    prevInside = in;
    prevX = x;
  }
  // A single stretch is returned on its own; none gives the empty group.
  if (pieces == 1) {
    std::unique_ptr<TGObjeto> only = std::move(group->Children.front());
    group->Children.clear();
    only->SetOwner(Owner);
    return only;
  }
  group->SetOwner(Owner);
  group->UpdateFrame();
  return group;
}

// ---------------------------------------------------------------------------------------
// TGRecta

TGRecta::TGRecta() {
  MaxPoints = 0;
  MinPoints = 4;
}

double TGRecta::MaxX() { return WindowMax(*this, true); }
double TGRecta::MinX() { return WindowMin(*this, true); }
double TGRecta::MaxY() { return WindowMax(*this, false); }
double TGRecta::MinY() { return WindowMin(*this, false); }

// A least-squares line through the points from index 2, clipped by solving x at the window's lower
// and upper y and clamping into its x range. Example: slope 1, intercept 0, window (0, 0)-(2, 3)
// give xa = 0, xb = 2 and the segment (0, 0)-(2, 2).
void TGRecta::Recalculate() {
  SegStart = {0, 0};
  SegEnd = {0, 0};
  NormaliseWindow(Points);
  double n = 0, sumX = 0, sumY = 0;
  for (size_t i = 2; i < Points.size(); ++i) {
    n += 1;
    sumX += Points[i].X;
    sumY += Points[i].Y;
  }
  const double mx = sumX / std::max(1.0, n), my = sumY / std::max(1.0, n);
  double sxy = 0, sxx = 0;
  for (size_t i = 2; i < Points.size(); ++i) {
    sxy += (Points[i].X - mx) * (Points[i].Y - my);
    sxx += (Points[i].X - mx) * (Points[i].X - mx);
  }
  // Equal abscissas, or no fitted points, divide by 0.00001 instead of 0.
  Slope = sxy / (sxx == 0 ? 0.00001 : sxx);
  Intercept = my - mx * Slope;

  if (Points.size() >= 2) {
    const double x0 = Points[0].X, y0 = Points[0].Y, x1 = Points[1].X, y1 = Points[1].Y;
    if (Slope != 0) {
      const double xa = std::min(x1, std::max(x0, (y0 - Intercept) / Slope));
      const double xb = std::min(x1, std::max(x0, (y1 - Intercept) / Slope));
      // Equal clamped ends leave both ends at (0, 0), which Draw skips.
      if (xa != xb) {
        SegStart = {xa, Slope * xa + Intercept};
        SegEnd = {xb, Slope * xb + Intercept};
      }
    } else if (y0 <= Intercept && Intercept <= y1) {
      SegStart = {x0, Intercept};
      SegEnd = {x1, Intercept};
    }
  }
  SetDirty(false);
}

void TGRecta::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 4 || SegStart.X == SegEnd.X) return;
  CurvePen(surface, Pen);
  surface.Line(SegStart.X, SegStart.Y, SegEnd.X, SegEnd.Y);
}

void TGRecta::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGRecta::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

double TGRecta::ValueAtX(double x) {
  if (Dirty) Recalculate();
  return x * Slope + Intercept;
}

double TGRecta::XAtValue(double y) {
  if (Dirty) Recalculate();
  // A flat line gives 0.
  return Slope == 0 ? 0 : (y - Intercept) / Slope;
}

}  // namespace pel
