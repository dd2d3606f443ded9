// Charts: a chart of four functions of 500 points each (a polyline, a spline, marks and a
// regression line), every point labelled with its coordinates, statistics shown, on an A4
// sheet drawn at 1240 x 1754 as the viewer shows it.
//
// BM_ChartRedraw: the sheet redrawn with the functions' objects kept (the scale grades
// and labels its axes again, as on every repaint). Target: 20 ms.
// BM_ChartFirstDraw: the same sheet after the chart changed: ranges, curves, marks and
// the 2000 point labels rebuilt.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GFuncion.h"
#include "objects/GGrafica.h"

namespace {

constexpr int kPoints = 500;

const pel::ProgramContext& Desktop() {
  static const pel::ProgramContext context = pel::DesktopContext();
  return context;
}

struct Page {
  Page() : image(1240, 1754, QImage::Format_ARGB32_Premultiplied), target(&image) {
    image.fill(Qt::white);
    surface.Create(&target, 21, 29.7);
  }
  QImage image;
  pel::TImageTarget target;
  pel::TGLaser surface;
};

struct Sheet {
  Sheet() : doc(std::make_unique<pel::TGPagina>(Desktop())) {
    auto owned = std::make_unique<pel::TGGrafica>(1, 1, 20, 20);
    chart = owned.get();
    chart->SetShowStats(true);
    const char* kinds[] = {"POLILINEA", "SPLINE0", "PUNTOS", "RECTA"};
    for (int k = 0; k < 4; ++k) {
      auto f = std::make_unique<pel::TGFuncion>(kinds[k]);
      for (int i = 0; i < kPoints; ++i) {
        const double x = i * 0.2;
        f->Data.push_back({x, 50 + 10 * k + 20 * std::sin(x / (3 + k))});
      }
      f->LabelCoords = true;
      f->XDecimals = 1;
      f->YDecimals = 1;
      f->SetColor(0x0000FF << (k * 4));
      chart->AddFunction(std::move(f));
    }
    owned->SetOwner(doc.get());
    doc->AddSheet(0).AddObject(std::move(owned));
  }
  std::unique_ptr<pel::TGPagina> doc;
  pel::TGGrafica* chart = nullptr;
};

void BM_ChartRedraw(benchmark::State& state) {
  Page page;
  Sheet sheet;
  sheet.doc->DrawSheet(page.surface);  // the first draw builds the functions' objects
  for (auto _ : state) {
    sheet.doc->NeedsRecalc = false;
    sheet.doc->DrawSheet(page.surface);
    page.target.Flush();
  }
  state.counters["points"] = 4.0 * kPoints;
}
BENCHMARK(BM_ChartRedraw)->Unit(benchmark::kMillisecond);

void BM_ChartFirstDraw(benchmark::State& state) {
  Page page;
  Sheet sheet;
  for (auto _ : state) {
    sheet.chart->SetDirty(true);
    sheet.doc->NeedsRecalc = false;
    sheet.doc->DrawSheet(page.surface);
    page.target.Flush();
  }
  state.counters["points"] = 4.0 * kPoints;
}
BENCHMARK(BM_ChartFirstDraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
