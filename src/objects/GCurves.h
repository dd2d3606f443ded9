#pragma once
// Objects whose drawn shape is computed from their points: smooth splines of five kinds,
// the ellipse inscribed in a rectangle, the least-squares parabola and the regression line.
// Coordinates in cm; the computed curves are cached and rebuilt while the object is dirty.
#include <memory>
#include <vector>

#include "objects/GObjeto.h"

namespace pel {

// Kinds of spline curve.
constexpr int32_t kSplineCatmullRom = 0;   // through the points, tangents from neighbours
constexpr int32_t kSplineQuadratic = 1;    // quadratic B-spline attracted by the points
constexpr int32_t kSplineEllipseArcs = 2;  // each corner replaced by a quarter ellipse
constexpr int32_t kSplinePolynomial = 3;   // interpolating polynomial, y as a function of x
constexpr int32_t kSplinePolyline = 4;     // the points joined by straight lines

// Total samples a curve aims at: each segment shares what is left of this budget.
constexpr int kSplineSampleBudget = 1000;

class TGSpline : public TGObjeto {
 public:
  // No points, at least two accepted from a points expression, kind 0.
  TGSpline();

  // Bounding box of the points and samples as of the last recalculation.
  double BoundMaxX = 0;
  double BoundMinX = 0;
  double BoundMaxY = 0;
  double BoundMinY = 0;
  // The control sequence, as indexes into Points (an index may appear more than once).
  std::vector<int> Controls;
  // The computed curve as a polyline.
  TGPointList Samples;
  // First and last point close together (|dx| + |dy| < 0.5 cm) with at least four points.
  bool Closed = false;
  int32_t SplineType = kSplineCatmullRom;

  double MaxX() override;
  double MinX() override;
  double MaxY() override;
  double MinY() override;
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Does nothing at all with fewer than two points (the object stays dirty).
  void Recalculate() override;
  ObjectTag Tag() const override { return ObjectTag::Spline; }
  const char* ClassName() const override { return "TGSpline"; }

  // The other coordinate of the curve at x (or y), interpolated between samples; outside
  // the curve the value of the nearest sample end; 0 with fewer than two samples.
  double ValueAtX(double x);
  double ValueAtY(double y);

 protected:
  // The record body after the common part (the kind line; circles have none).
  void ReadSplineRecord(TStream& s, bool readType);

 private:
  double ValueAt(double key, bool byX);
  void Sample();
};

// The ellipse inscribed in a rectangle: an ellipse-arc spline on the rectangle's corners,
// the first corner repeated at the end.
class TGCirculo : public TGSpline {
 public:
  // The record constructor: the spline's point limits, kind 2.
  TGCirculo();
  // The ellipse inscribed in the rectangle (x1, y1)-(x2, y2); exactly five points (four
  // given and the first repeated) accepted from a points expression.
  TGCirculo(double x1, double y1, double x2, double y2);

  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Closes the outline (last point := first) before sampling.
  void Recalculate() override;
  ObjectTag Tag() const override { return ObjectTag::Circulo; }
  const char* ClassName() const override { return "TGCirculo"; }
};

// y = CoefA x^2 + CoefB x + CoefC fitted by least squares to points 2 onwards, drawn inside
// the window whose opposite corners are points 0 and 1.
class TGParabola : public TGObjeto {
 public:
  TGParabola();

  double CoefA = 0;
  double CoefB = 0;
  double CoefC = 0;

  // The window.
  double MaxX() override;
  double MinX() override;
  double MaxY() override;
  double MinY() override;
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Fits the coefficients; does not raise the document's recalculation flag.
  void Recalculate() override;
  // The visible pieces as type-0 splines: one spline, or a group of them (possibly empty).
  std::unique_ptr<TGObjeto> Converted() override;
  ObjectTag Tag() const override { return ObjectTag::Parabola; }
  const char* ClassName() const override { return "TGParabola"; }

  double ValueAtX(double x) const { return (CoefA * x + CoefB) * x + CoefC; }
};

// y = Slope x + Intercept fitted by linear regression to points 2 onwards, drawn as the
// segment that lies inside the window of points 0 and 1.
class TGRecta : public TGObjeto {
 public:
  TGRecta();

  double Slope = 0;
  double Intercept = 0;
  // The visible segment; both (0, 0) when there is none.
  TGPoint SegStart;
  TGPoint SegEnd;

  double MaxX() override;
  double MinX() override;
  double MaxY() override;
  double MinY() override;
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Fits the line; does not raise the document's recalculation flag.
  void Recalculate() override;
  ObjectTag Tag() const override { return ObjectTag::Recta; }
  const char* ClassName() const override { return "TGRecta"; }

  double ValueAtX(double x);
  // The x where the line reaches y; 0 for a horizontal line.
  double XAtValue(double y);
};

}  // namespace pel
