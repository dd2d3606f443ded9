// Drawing records of both formats: lines, polylines and polygons, Béziers, boxes, arcs,
// paths and single pixels.
#include "drawing/MetafileRecords.h"

namespace pel::metafile {

// ---- EMF.

// Bounds, count, points: 2 Bézier, 3 polygon, 4 polyline, 5 Bézier from the current
// position, 6 polyline from it; 85-89 the same with 16-bit points.
void EmfPolyFigure(Player& pl, const View& v, uint32_t id) {
  // Ids 85 to 89 are the 16-bit forms, and subtracting 83 maps them onto the kinds 2 to 6 of their
  // 32-bit forms: 85 gives 2, 89 gives 6.
  const bool small = id >= 85;
  const uint32_t kind = small ? id - 83 : id;
  // The point count follows the record's type, size and 16-byte bounds, and the points start right
  // after it at 28.
  const size_t n = v.U32(24);
  const QPolygonF pts = small ? Points16(v, 28, n) : Points32(v, 28, n);
  // The point readers return an empty polygon when the count runs past the record, so a truncated
  // record draws nothing.
  if (pts.isEmpty()) return;
  // A polygon (3) is closed and filled, while a polyline (4) is only stroked.
  if (kind == 3 || kind == 4) {
    pl.Polygon(pts, kind == 3);
  } else if (kind == 6) {
    // Each LineTo strokes one segment from the current position and then moves it, so the points
    // chain into one line.
    for (const QPointF& q : pts) pl.LineTo(q);
  } else {
    // A plain Bézier (2) starts at its first point; a Bézier-to (5) starts at the current
    // position, so all of its points are control and end points.
    QPainterPath path(kind == 2 ? pts[0] : pl.dc_.position);
    qsizetype i = kind == 2 ? 1 : 0;
    // Points go in threes (control, control, end), and one or two left over are ignored: a Bézier
    // of 7 points gives segments at i = 1 and 4, a Bézier-to of 7 points gives i = 0 and 3 and
    // leaves pts[6].
    for (; i + 2 < pts.size(); i += 3) path.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
    // Only the Bézier-to moves the current position, to its last end point.
    if (kind == 5) pl.dc_.position = path.currentPosition();
    if (pl.inPath_) {
      // connectPath continues the last recorded subpath instead of starting a new one; an empty
      // path has nothing to continue.
      if (kind == 5 && pl.path_.elementCount() > 0) pl.path_.connectPath(path);
      else pl.path_.addPath(path);
    } else {
      // Béziers are stroked and never filled.
      pl.Shape(path, false, true);
    }
  }
}

// Bounds, figure count, point count, the counts, the points; 7 and 90 open, 8 and 91 closed.
void EmfPolyPolyFigure(Player& pl, const View& v, uint32_t id) {
  const bool small = id >= 90;
  const size_t polys = v.U32(24);
  // The figures' point counts, 4 bytes each, must all lie inside the record, or nothing is drawn.
  if (!v.Has(32, polys * 4)) return;
  // The points of all figures follow the count array back to back; the total point count at 28 is
  // not read.
  size_t off = 32 + polys * 4;
  QPainterPath path;
  const bool closed = id == 8 || id == 91;
  for (size_t i = 0; i < polys; ++i) {
    const size_t n = v.U32(32 + 4 * i);
    const QPolygonF poly = small ? Points16(v, off, n) : Points32(v, off, n);
    // A figure whose points run past the record ends the loop, and the figures read before it are
    // still drawn.
    if (poly.size() != static_cast<qsizetype>(n)) break;
    path.addPolygon(poly);
    if (closed) path.closeSubpath();
    // Each point takes 4 bytes in the 16-bit forms and 8 in the 32-bit ones.
    off += n * (small ? 4 : 8);
  }
  pl.Figure(path, closed, true);
}

void EmfMoveLine(Player& pl, const View& v, uint32_t id) {
  const QPointF to(v.I32(8), v.I32(12));
  if (id == 27) pl.MoveTo(to);
  else pl.LineTo(to);
}

void EmfBoxFigure(Player& pl, const View& v, uint32_t id) {
  if (id == 44) pl.RoundRect(Box32(v, 8), QSizeF(v.I32(24), v.I32(28)));
  else pl.Rect(Box32(v, 8), id == 42);
}

void EmfArcFigure(Player& pl, const View& v, uint32_t id) {
  // 45 is an arc, 46 a chord, 47 a pie, and any other id (the arc-to, 55) joins the arc to the
  // current position; the start point is at 24 and the end point at 32.
  pl.Arc(Box32(v, 8), QPointF(v.I32(24), v.I32(28)), QPointF(v.I32(32), v.I32(36)),
         id == 45 ? 0 : id == 46 ? 1 : id == 47 ? 2 : 3);
}

void EmfPath(Player& pl, const View&, uint32_t id) {
  switch (id) {
    case 59: pl.BeginPath(); break;
    case 60: pl.EndPath(); break;
    // A close outside path recording is ignored.
    case 61: if (pl.inPath_) pl.path_.closeSubpath(); break;
    case 62: pl.DrawPath(true, false); break;
    case 63: pl.DrawPath(true, true); break;
    case 64: pl.DrawPath(false, true); break;
    // An abort drops the recorded path without drawing it; an end (60) only stops recording and
    // keeps the path for a later fill or stroke record.
    case 68: pl.inPath_ = false; pl.path_ = QPainterPath(); break;
    default: break;
  }
}

void EmfSetPixel(Player& pl, const View& v, uint32_t) {
  // The pixel is a 1 by 1 rectangle in logical units, so its size on the device follows the
  // mapping.
  pl.FillRect(QRectF(v.I32(8), v.I32(12), 1, 1), ColorRef(v.U32(16)));
}

// ---- WMF: parameters come in reverse order (y before x, bottom before top).

void WmfMoveLine(Player& pl, const View& v, uint32_t id) {
  // The y coordinate is the first parameter and x the second; 0x0214 moves and any other id draws
  // a line.
  const QPointF to(v.I16(2), v.I16(0));
  if (id == 0x0214) pl.MoveTo(to);
  else pl.LineTo(to);
}

void WmfBoxFigure(Player& pl, const View& v, uint32_t id) {
  // A round rectangle carries its corner height at 0 and width at 2, with the box after them at 4;
  // 0x0418 draws an ellipse and any other id a rectangle.
  if (id == 0x061C) pl.RoundRect(Box16(v, 4), QSizeF(v.I16(2), v.I16(0)));
  else pl.Rect(Box16(v, 0), id == 0x0418);
}

void WmfArcFigure(Player& pl, const View& v, uint32_t id) {
  // The box takes the first 8 bytes from 8 on, the start point is read from 6 and 4, the end point
  // from 2 and 0; 0x0817 is an arc, 0x0830 a chord, any other id a pie.
  pl.Arc(Box16(v, 8), QPointF(v.I16(6), v.I16(4)), QPointF(v.I16(2), v.I16(0)), id == 0x0817 ? 0 : id == 0x0830 ? 1 : 2);
}

void WmfPolyFigure(Player& pl, const View& v, uint32_t id) {
  // The count is signed, so zero or a negative count draws nothing; 0x0324 is closed and filled,
  // any other id an open line.
  const int n = v.I16(0);
  if (n > 0) pl.Polygon(Points16(v, 2, n), id == 0x0324);
}

void WmfPolyPolygon(Player& pl, const View& v, uint32_t) {
  const size_t polys = v.U16(0);
  if (!v.Has(2, polys * 2)) return;
  size_t off = 2 + polys * 2;
  QPainterPath path;
  for (size_t i = 0; i < polys; ++i) {
    const size_t n = v.U16(2 + 2 * i);
    const QPolygonF poly = Points16(v, off, n);
    // As in EMF, a figure whose points run past the record stops the loop and keeps the ones
    // before it; every figure here is closed and filled.
    if (poly.size() != static_cast<qsizetype>(n)) break;
    path.addPolygon(poly);
    path.closeSubpath();
    off += n * 4;
  }
  pl.Figure(path, true, true);
}

void WmfSetPixel(Player& pl, const View& v, uint32_t) {
  // The colour comes first here, and then y at 4 and x at 6.
  pl.FillRect(QRectF(v.I16(6), v.I16(4), 1, 1), ColorRef(v.U32(0)));
}

}  // namespace pel::metafile
