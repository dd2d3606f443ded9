/*
 * Draws and stores the five primitive shapes. Each Draw first runs the base drawing, then returns
 * when the object is hidden or lacks the points it needs. A fast redraw switches to thin or
 * unfilled pens. Most records carry only the common part and the trailer; the line adds its style
 * integer, read back strictly through ReadStrictInteger. The rectangle can turn itself into an
 * equivalent polygon.
 */
#include "objects/GPrimitives.h"

#include <algorithm>
#include <limits>

#include "format/VXStreams.h"
#include "drawing/Glaser.h"
#include "support/Encoding.h"
#include "support/Errors.h"
#include "support/Numbers.h"

namespace pel {

namespace {

// Width of a guide line: one tenth of the line-width unit, the thinnest visible line.
constexpr double kGuideWidth = 0.1;

// A guide line on screen is drawn lighter so that it reads as a construction aid.
int32_t Lighten(int32_t color) {
  // System colour codes are resolved first, so the channel arithmetic works on real RGB values.
  const int32_t rgb = ResolveSystemColor(color);
  int32_t out = 0;
  // Only the three low bytes are rebuilt, so the result always has its top byte cleared.
  for (int shift = 0; shift <= 16; shift += 8) {
    // Each channel gains 51 and is capped at 255: 200 becomes 251, 230 becomes 255, and black
    // becomes 51 in all three channels.
    const int c = std::min(255, ((rgb >> shift) & 0xFF) + 51);
    out |= c << shift;
  }
  return out;
}

int32_t ReadStrictInteger(TStream& s, const char* what) {
  const std::string line = ReadLine(s);
  const auto v = ParseStrictInteger(TrimBlanks(line));
  // The range check rejects a parsed value such as 3000000000 instead of letting the cast wrap it.
  if (!v || *v > std::numeric_limits<int32_t>::max() || *v < std::numeric_limits<int32_t>::min())
    throw EVXException(NotAnIntegerMessage(line) + " para " + what);
  return static_cast<int32_t>(*v);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TGPunto

TGPunto::TGPunto(double x, double y) {
  Points.push_back({x, y});
  MaxPoints = MinPoints = 1;
}

void TGPunto::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.empty()) return;
  surface.SetPen(Pen.Color, 1);
  surface.SetBrushStyle(kFillNone);
  const int px = surface.PixelX(Points[0].X), py = surface.PixelY(Points[0].Y);
  const int r = surface.IsScreen ? 2 : 5;
  surface.RectanglePx(px - r, py - r, px + r, py + r);
}

void TGPunto::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGPunto::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

// ---------------------------------------------------------------------------------------
// TGLinea

TGLinea::TGLinea(double x1, double y1, double x2, double y2) {
  Points.push_back({x1, y1});
  Points.push_back({x2, y2});
  MaxPoints = MinPoints = 2;
}

void TGLinea::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.empty()) return;
  const TGPoint a = *Point(0), b = *Point(1);
  // Ordinary lines, and every line during a fast redraw, take the plain path; the guide styling
  // applies only to a full draw.
  if (LineStyle != kLineGuide || surface.FastDraw) {
    surface.SetPen(Pen.Color, surface.FastDraw ? 0 : Pen.Width);
    surface.Line(a.X, a.Y, b.X, b.Y);
    return;
  }
  surface.SetBrushStyle(kFillNone);
  if (!surface.IsScreen) {
    surface.SetPen(Pen.Color, kGuideWidth);
    surface.SetPenStyle(kPenDotted);
    surface.Line(a.X, a.Y, b.X, b.Y);
    surface.SetPenStyle(kPenSolid);
  } else {
    surface.SetPen(Lighten(Pen.Color), kGuideWidth);
    surface.SetPenStyle(kPenSolid);
    surface.Line(a.X, a.Y, b.X, b.Y);
  }
}

void TGLinea::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  // The style is the only field the line adds; CreateFromStream reads it back at the same place,
  // right after the common part.
  WriteInteger(s, LineStyle);
  WriteRecordEnd(s);
}

void TGLinea::CreateFromStream(TStream& s) {
  ReadCommon(s);
  // Any value in the int32 range is accepted; Draw treats anything other than kLineGuide as an
  // ordinary line.
  LineStyle = ReadStrictInteger(s, "el estilo de línea");
  ReadTrailer(s, true);
}

// ---------------------------------------------------------------------------------------
// TGPolilinea

void TGPolilinea::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 2) return;
  surface.SetPen(Pen.Color, surface.FastDraw ? 1 : Pen.Width);
  // n points give n-1 segments; no closing segment joins the last point to the first.
  for (size_t i = 0; i + 1 < Points.size(); ++i)
    surface.Line(Points[i].X, Points[i].Y, Points[i + 1].X, Points[i + 1].Y);
}

void TGPolilinea::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGPolilinea::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

// ---------------------------------------------------------------------------------------
// TGPoligono

void TGPoligono::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.empty()) return;
  // All points are drawn: a fixed buffer would silently cut long outlines (maps, plots).
  std::vector<TPoint> px;
  px.reserve(Points.size());
  for (const TGPoint& p : Points) px.push_back({surface.PixelX(p.X), surface.PixelY(p.Y)});
  // A fast redraw outlines with a one-pixel pen and no fill, whatever the object's brush.
  if (surface.FastDraw) {
    surface.SetPen(Pen.Color, 1);
    surface.SetBrushStyle(kFillNone);
  } else {
    surface.SetPen(Pen.Color, Pen.Width);
    surface.SetBrush(Brush.Style, Brush.Color);
  }
  surface.PolygonPx(px);
}

void TGPoligono::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGPoligono::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

// ---------------------------------------------------------------------------------------
// TGRectangulo

TGRectangulo::TGRectangulo(double x1, double y1, double x2, double y2) {
  Points.push_back({std::min(x1, x2), std::min(y1, y2)});
  Points.push_back({std::max(x1, x2), std::max(y1, y2)});
  MaxPoints = MinPoints = 2;
}

void TGRectangulo::Draw(TGLaser& surface) {
  TGObjeto::Draw(surface);
  if (Hidden || Points.size() < 2) return;
  const double x0 = Points[0].X, y0 = Points[0].Y, x1 = Points[1].X, y1 = Points[1].Y;
  // The fill is drawn first, with its pen in the fill colour. The outline drawn afterwards lies on
  // top of it, and the fill's own edge shows no second colour.
  if (!surface.FastDraw && Brush.Style != kFillNone) {
    surface.SetPen(Brush.Color, 0);
    surface.SetBrush(Brush.Style, Brush.Color);
    surface.Rectangle(x0, y0, x1, y1);
  }
  surface.SetPen(Pen.Color, surface.FastDraw ? 0 : Pen.Width);
  surface.Line(x0, y0, x1, y0);
  surface.Line(x1, y0, x1, y1);
  surface.Line(x1, y1, x0, y1);
  surface.Line(x0, y1, x0, y0);
}

void TGRectangulo::SaveToStream(TStream& s) {
  WriteRecordStart(s);
  WriteRecordEnd(s);
}

void TGRectangulo::CreateFromStream(TStream& s) {
  ReadCommon(s);
  ReadTrailer(s, true);
}

std::unique_ptr<TGObjeto> TGRectangulo::Converted() {
  // The bounds come from MinX/MaxX and MinY/MaxY, so corners read from a record in any order still
  // give an ordered box.
  const double x0 = MinX(), y0 = MinY(), x1 = MaxX(), y1 = MaxY();
  auto polygon = std::make_unique<TGPoligono>();
  // Example: points (2, 1) and (0, 0) give (0, 0), (0, 1), (2, 1), (2, 0).
  polygon->Points = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
  CopyStyle(*this, *polygon);
  // CopyStyle knows only "filled or not"; a hatched rectangle must stay hatched, and a
  // rectangle that is not printed or sits on another layer must keep doing so.
  polygon->Brush = Brush;
  polygon->NoPrint = NoPrint;
  polygon->Layer = Layer;
  polygon->MarkCorners = MarkCorners;
  return polygon;
}

}  // namespace pel
