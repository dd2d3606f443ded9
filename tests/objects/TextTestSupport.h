#pragma once
// Surfaces with predictable text metrics for the text and memo tests.
//
// The recording canvas alone measures every character as half an em wide and a line as
// one em high, em being the point size at the canvas's font resolution in whole pixels.
// On the printer-like A4 surface below (2100 x 2970 dots, 100 dots per cm, font
// resolution 72) a document font of size 60 becomes 40 points = 40 dots: every character
// is 0.2 cm wide and every line 0.4 cm high.
#include <memory>

#include "drawing/Glaser.h"
#include "drawing/RecordingCanvas.h"
#include "objects/ObjectOwner.h"

namespace pel::test {

class CanvasTarget final : public TDrawTarget {
 public:
  CanvasTarget(TTargetKind kind, int width, int height, TCanvas* canvas)
      : kind_(kind), width_(width), height_(height), canvas_(canvas) {}
  TTargetKind Kind() const override { return kind_; }
  int DeviceWidth() const override { return width_; }
  int DeviceHeight() const override { return height_; }
  double DotsPerInchX() const override { return 254; }
  double DotsPerInchY() const override { return 254; }
  TCanvas* Canvas() override { return canvas_; }

 private:
  TTargetKind kind_;
  int width_, height_;
  TCanvas* canvas_;
};

// The A4 printer-like surface over a recording canvas.
struct FixedPrinterSurface {
  FixedPrinterSurface() : canvas(nullptr, 72), target(TTargetKind::Printer, 2100, 2970, &canvas) {
    surface.Create(&target, 21, 29.7);
  }
  RecordingCanvas canvas;
  CanvasTarget target;
  TGLaser surface;
};

// Size at which the fixed surface gives 0.2 cm per character and 0.4 cm per line.
constexpr int kFixedFontSize = 60;
constexpr double kFixedCharWidth = 0.2;
constexpr double kFixedLineHeight = 0.4;

// A screen-like measuring target over a recording canvas at 96 dpi: at the measuring size
// of 24 points a character is 16 pixels wide and a line 32 pixels high.
class FixedMeasureTarget final : public TDrawTarget {
 public:
  FixedMeasureTarget() : canvas_(nullptr, 96) {}
  TTargetKind Kind() const override { return TTargetKind::Screen; }
  int DeviceWidth() const override { return 1; }
  int DeviceHeight() const override { return 1; }
  double DotsPerInchX() const override { return 96; }
  double DotsPerInchY() const override { return 96; }
  TCanvas* Canvas() override { return &canvas_; }

 private:
  RecordingCanvas canvas_;
};

inline std::unique_ptr<TDrawTarget> MakeFixedMeasureTarget() { return std::make_unique<FixedMeasureTarget>(); }

// A context whose texts measure on the fixed measuring target, and an owner that lends it
// to loose objects.
struct FixedMeasure {
  FixedMeasure() { context.measureTarget = &MakeFixedMeasureTarget; }
  FixedMeasure(const FixedMeasure&) = delete;
  FixedMeasure& operator=(const FixedMeasure&) = delete;
  ProgramContext context;
  LooseObjects owner{context};
};

}  // namespace pel::test
