// Recalculating and drawing a sheet of 1,000 splines of 20 points each on a page image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <memory>
#include <vector>

#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GCurves.h"

namespace {

// The splines are laid out in 20 columns of 50: s = 51 starts at x 1.9 and y 1.55. Each spline's
// 20 points span 0.76 in x, so the last column ends near 18.9, inside the 21 x 29.7 page that
// Create sets.
std::vector<std::unique_ptr<pel::TGSpline>> MakeSplines(bool mixed) {
  std::vector<std::unique_ptr<pel::TGSpline>> splines;
  for (int s = 0; s < 1000; ++s) {
    auto spline = std::make_unique<pel::TGSpline>();
    // The default kind, or a mix with quadratic and ellipse-arc curves (up to ~1000 samples each).
    spline->SplineType = mixed ? s % 3 : pel::kSplineCatmullRom;
    // The row comes from s % 50 and the column from s / 50.
    const double y0 = 1 + (s % 50) * 0.55, x0 = 1 + (s / 50) * 0.9;
    for (int i = 0; i < 20; ++i) spline->Points.push_back({x0 + i * 0.04, y0 + 0.2 * std::sin(i * 0.7)});
    splines.push_back(std::move(spline));
  }
  return splines;
}

void BM_SplinesRecalculateAndDraw(benchmark::State& state) {
  QImage image(1240, 1754, QImage::Format_ARGB32_Premultiplied);
  pel::TImageTarget target(&image);
  pel::TGLaser surface;
  surface.Create(&target, 21, 29.7);
  auto splines = MakeSplines(state.range(0) != 0);
  for (auto _ : state) {
    // Each iteration clears the page, marks every spline dirty and draws it, then flushes the
    // target once. Arg 0 times the default kind only, and Arg 1 times the mixed kinds.
    surface.ClearPage();
    for (auto& s : splines) {
      // Marking each spline dirty before Draw makes every iteration pay for recalculating the
      // curve as well as drawing it.
      s->SetDirty(true);
      s->Draw(surface);
    }
    target.Flush();
  }
  state.SetLabel(state.range(0) ? "mixed kinds" : "Catmull-Rom");
}
BENCHMARK(BM_SplinesRecalculateAndDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The offscreen platform lets QGuiApplication start without a display, since all drawing goes to
  // a QImage.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
