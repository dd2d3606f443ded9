#pragma once
// A page image bound to a drawing surface, for pixel tests of objects and sheets.
#include <QColor>
#include <QImage>

#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"

namespace pel::test {

// An A4 page on a 1000 x 1414 image: a screen (desk, shadow and white page painted by the
// binding) or a printer-like device at 96 dpi (white paper, one dot per pixel scale).
struct PageImage {
  explicit PageImage(TTargetKind kind = TTargetKind::Screen, int width = 1000, int height = 1414)
      : image(width, height, QImage::Format_ARGB32_Premultiplied), target(&image, kind) {
    image.fill(Qt::white);
    surface.Create(&target, 21, 29.7);
  }

  // The pixel at device (x, y) as 0x00BBGGRR; drawing is finished first.
  int Pixel(int x, int y) {
    target.Flush();
    const QRgb c = image.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
  }
  // The pixel under the paper point (x, y) cm.
  int At(double x, double y) { return Pixel(surface.PixelX(x), surface.PixelY(y)); }
  int X(double cm) const { return surface.PixelX(cm); }
  int Y(double cm) const { return surface.PixelY(cm); }

  QImage image;
  TImageTarget target;
  TGLaser surface;
};

constexpr int kWhite = 0xFFFFFF;
constexpr int kBlack = 0;
constexpr int kRed = 0x0000FF;
constexpr int kGreen = 0x00FF00;
constexpr int kBlue = 0xFF0000;
constexpr int kYellow = 0x00FFFF;

}  // namespace pel::test
