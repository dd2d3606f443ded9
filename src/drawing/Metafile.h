#pragma once
// Windows metafiles played on a QPainter: WMF with or without the placeable header, and
// EMF. The platform has no dependable renderer for them, so this small player covers what
// report pictures use: window/viewport mapping (and the EMF world transform), pens,
// brushes, fonts, lines, polylines, polygons, rectangles, ellipses, arcs, paths, text and
// stretched device-independent bitmaps. Records it does not know are skipped.
//
// The bytes come from documents and from disk: every length and count is checked against
// the record that holds it, and a damaged record ends the playing, never the program.
#include <QImage>
#include <string>

class QPainter;
class QRectF;

namespace pel {

class TMetafile {
 public:
  // Reads the header (the records are looked at only when played). Throws EVXException
  // ("Metarchivo no válido", UTF-8) when the bytes are no WMF or EMF, or have no size.
  explicit TMetafile(std::string bytes);

  bool Enhanced() const { return enhanced_; }
  // The natural size in pixels at 96 dots per inch; at least 1 each.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Plays the records stretched into `target` (coordinates of the painter as it stands).
  // Never throws; the painter's state is as before afterwards.
  void Play(QPainter& painter, const QRectF& target) const;
  // The picture drawn on a transparent image of the given size (clamped to 1..8192).
  QImage Render(int width, int height) const;

 private:
  std::string bytes_;
  bool enhanced_ = false;
  // WMF: where the records start, and the logical box that fills the target when the
  // records set no window.
  size_t firstRecord_ = 0;
  double boxX_ = 0, boxY_ = 0, boxW_ = 1, boxH_ = 1;
  // EMF: the picture frame in reference-device pixels.
  double frameX_ = 0, frameY_ = 0, frameW_ = 1, frameH_ = 1;
  double devPxPerMmX_ = 96 / 25.4, devPxPerMmY_ = 96 / 25.4;
  int handles_ = 0;
  int width_ = 1, height_ = 1;
};

}  // namespace pel
