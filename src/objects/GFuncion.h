#pragma once
// TGFuncion: one data series of a chart. Its data points (in data units) are drawn as
// marks, joined as a polyline or polygon, through a spline or interpolating polynomial, or
// as a least-squares parabola or regression line, with optional marker lines to the axes
// and labels at the points. On recalculation the function maps its points through its
// chart (TGGrafica::DataToPaper) and rebuilds ordinary objects in its MemberGroup, which
// then draw themselves; those objects are never stored.
//
// Kinds (upper case): "PUNTOS", "POLILINEA", "POLIGONO", "SPLINE0", "SPLINE1", "SPLINE2",
// "POLINOMIO", "PARABOLA", "RECTA". Any other kind draws as "PUNTOS" and becomes it at
// the next recalculation. Text Windows-1252.
#include <string>

#include "objects/GSuper.h"

namespace pel {

class TGGrafica;

class TGFuncion : public TGSuper {
 public:
  // The record constructor: kind "PUNTOS".
  TGFuncion();
  // A function of `kind` ("SPLINE" alone stands for "SPLINE0"), no data, font size 30.
  explicit TGFuncion(const std::string& kind);
  // Leaves its chart's member group when it still stands there.
  ~TGFuncion() override;

  // Owning chart, not owned; null until SetChart.
  TGGrafica* Chart = nullptr;
  // Data points, in data units.
  TGPointList Data;
  // Data range, from the last ComputeRange.
  double XMin = 0;
  double XMax = 0;
  double YMin = 0;
  double YMax = 0;
  bool MarkPoints = true;
  // Marker lines through each point parallel to the y (x) axis.
  bool VerticalLines = false;
  bool HorizontalLines = false;
  // Each point labelled with its coordinates, XDecimals and YDecimals decimals.
  bool LabelCoords = false;
  int32_t XDecimals = 4;
  int32_t YDecimals = 4;
  // Written at each point, before the coordinates.
  std::string PointText;

  // Stored upper-cased.
  void SetKind(const std::string& kind);
  // The stored kind, "PUNTOS" when empty.
  std::string GetKind() const;
  // Joins `chart` (nothing for null): its font name, appended to its members unless
  // already there; both marked dirty.
  void SetChart(TGGrafica* chart);
  // The data range; curve kinds take the bounds of their whole curve. A range of one value
  // is widened by 0.001 each way. With no points the range stays as it was.
  void ComputeRange();
  // "Media :m +/- sd, Varianza: v, Coef. variación: c" over the y values; empty without
  // points.
  std::string StatsText() const;
  // The spline type of a curve kind: 3 for "POLINOMIO", the seventh character's digit for
  // "SPLINE" kinds, -1 for other kinds.
  int SplineKindType() const;

  // ---- Overridden operations.
  // The rebuilt objects, with fast drawing off for their sake.
  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // Rebuilds the curve, marks, marker lines and labels from the data through the chart's
  // mapping (recalculating a dirty chart first). Nothing without a chart.
  void Recalculate() override;
  // The composite's texts, the points expression (replacing the data) and PointText.
  bool ApplyVariables(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      bool useTemplate, bool ignoreCase) override;
  void SortPointsByX() override;
  void SortPointsByY() override;
  void Fade(bool on) override;
  ObjectTag Tag() const override { return ObjectTag::Funcion; }
  const char* ClassName() const override { return "TGFuncion"; }

 private:
  std::string Kind;
  void AddLabel(double x, double y, const TGPoint& at);
};

}  // namespace pel
