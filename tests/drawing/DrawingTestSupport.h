#pragma once
// Targets and image probes shared by the drawing tests.
#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>
#include <stdexcept>
#include <string>

#include "drawing/Glaser.h"

namespace pel::test {

// A target of any kind and size over a given canvas; optionally failing like a printer
// that cannot be asked for its page.
class FakeTarget final : public TDrawTarget {
 public:
  FakeTarget(TTargetKind kind, int width, int height, TCanvas* canvas, double dpiX = 96, double dpiY = 96)
      : kind_(kind), width_(width), height_(height), dpiX_(dpiX), dpiY_(dpiY), canvas_(canvas) {}
  TTargetKind Kind() const override { return kind_; }
  int DeviceWidth() const override {
    if (!failure.empty()) throw std::runtime_error(failure);
    return width_;
  }
  int DeviceHeight() const override { return height_; }
  double DotsPerInchX() const override { return dpiX_; }
  double DotsPerInchY() const override { return dpiY_; }
  TCanvas* Canvas() override { return canvas_; }
  std::string failure;

 private:
  TTargetKind kind_;
  int width_, height_;
  double dpiX_, dpiY_;
  TCanvas* canvas_;
};

inline QImage WhiteImage(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::white);
  return img;
}

// The colour of a pixel as 0x00BBGGRR, the document's colour form.
inline int PixelColor(const QImage& img, int x, int y) {
  const QColor c = img.pixelColor(x, y);
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// The smallest box holding every pixel inside `area` for which `ink` holds (null when none).
inline QRect InkBox(const QImage& img, const QRect& area, const std::function<bool(QColor)>& ink) {
  QRect box;
  for (int y = std::max(0, area.top()); y <= std::min(img.height() - 1, area.bottom()); ++y)
    for (int x = std::max(0, area.left()); x <= std::min(img.width() - 1, area.right()); ++x)
      if (ink(img.pixelColor(x, y))) box = box.united(QRect(x, y, 1, 1));
  return box;
}

inline bool Dark(QColor c) { return c.red() < 128 && c.green() < 128 && c.blue() < 128; }
inline bool Greenish(QColor c) { return c.green() > c.red() + 60 && c.green() > c.blue() + 60; }

}  // namespace pel::test
