#pragma once
// The five primitive shapes: point, line, polyline, polygon and rectangle. Their geometry
// is nothing but their point list. Each has a record constructor (no points, no point
// limits; CreateFromStream fills it) and, where it makes sense, a constructor with
// explicit geometry for scripts, composites and conversions. Coordinates in cm.
#include <memory>

#include "objects/GObjeto.h"

namespace pel {

// A point drawn as a small square of a fixed device size (2 pixels to each side on
// screen, 5 dots on a printer), whatever the zoom.
class TGPunto : public TGObjeto {
 public:
  TGPunto() = default;
  // One point; exactly one point accepted from a points expression.
  TGPunto(double x, double y);

  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  ObjectTag Tag() const override { return ObjectTag::Punto; }
  const char* ClassName() const override { return "TGPunto"; }
};

// Line styles of TGLinea.
constexpr int32_t kLineOrdinary = 0;
constexpr int32_t kLineGuide = 1;

// A line from point 0 to point 1. A guide line (LineStyle 1) is drawn as a thin, lighter
// line on screen and dotted on paper.
class TGLinea : public TGObjeto {
 public:
  TGLinea() = default;
  // Two points in this order; exactly two accepted from a points expression.
  TGLinea(double x1, double y1, double x2, double y2);

  int32_t LineStyle = kLineOrdinary;

  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  // Throws EVXException when the line-style line is not a decimal integer.
  void CreateFromStream(TStream& s) override;
  ObjectTag Tag() const override { return ObjectTag::Linea; }
  const char* ClassName() const override { return "TGLinea"; }
};

// Lines joining the points in list order; nothing below two points.
class TGPolilinea : public TGObjeto {
 public:
  TGPolilinea() = default;

  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  ObjectTag Tag() const override { return ObjectTag::Polilinea; }
  const char* ClassName() const override { return "TGPolilinea"; }
};

// A closed, filled polygon through the points (two points draw a line). Every point is
// drawn, however many there are.
class TGPoligono : public TGObjeto {
 public:
  TGPoligono() = default;

  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  ObjectTag Tag() const override { return ObjectTag::Poligono; }
  const char* ClassName() const override { return "TGPoligono"; }
};

// An axis-aligned box given by two opposite corners (point 0 and point 1). The fill is
// drawn without outline; the outline is four separate lines with the object's pen.
class TGRectangulo : public TGObjeto {
 public:
  TGRectangulo() = default;
  // Stored as (min x, min y) and (max x, max y); exactly two points accepted from a points
  // expression.
  TGRectangulo(double x1, double y1, double x2, double y2);

  void Draw(TGLaser& surface) override;
  void SaveToStream(TStream& s) override;
  void CreateFromStream(TStream& s) override;
  // A TGPoligono through the four corners of the bounding box, (min x, min y), (min x,
  // max y), (max x, max y), (max x, min y), with the rectangle's style, fill style,
  // layer and print flags.
  std::unique_ptr<TGObjeto> Converted() override;
  ObjectTag Tag() const override { return ObjectTag::Rectangulo; }
  const char* ClassName() const override { return "TGRectangulo"; }
};

}  // namespace pel
