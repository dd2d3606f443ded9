// Redrawing the viewer's page: a full redraw and the reduced FastDraw redraw that runs on
// every mouse move while the page is dragged (it has one frame, ~16 ms at 60 Hz), for a
// sheet of 2,000 mixed objects on a 1920 x 1080 page image in the page-width view.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/GTexto.h"

namespace {

// The program's context: texts measure with real fonts, as in the viewer.
const pel::ProgramContext& Desktop() {
  static const pel::ProgramContext context = pel::DesktopContext();
  return context;
}

constexpr int kObjects = 2000;

double Frac(int i, int m) { return static_cast<double>(i % m) / m; }

template <class T>
void Add(pel::TGPagina& doc, std::unique_ptr<T> o, int color, int width, bool filled) {
  o->SetColor(color);
  o->SetPenWidth(width);
  if (filled) {
    o->SetFilled(true);
    o->SetFillColor(color ^ 0x00FFFFFF);
  }
  o->SetOwner(&doc);
  doc.CurrentSheet().AddObject(std::move(o));
}

// Lines, outlined and filled boxes, polygons, polylines, points, plain and marked-up texts
// and small memos, spread over an A4 sheet.
std::unique_ptr<pel::TGPagina> MixedSheet() {
  auto doc = std::make_unique<pel::TGPagina>(Desktop());
  doc->AddSheet(0);
  for (int i = 0; i < kObjects; ++i) {
    const double x = 1 + 18 * Frac(i * 7, 101);
    const double y = 1 + 27 * Frac(i * 13, 997);
    const int color = (i * 2654435761u) & 0x00FFFFFF;
    switch (i % 9) {
      case 0: Add(*doc, std::make_unique<pel::TGLinea>(x, y, x + 1.5, y + 0.4), color, 2, false); break;
      case 1: Add(*doc, std::make_unique<pel::TGRectangulo>(x, y, x + 1.2, y + 0.6), color, 1, false); break;
      case 2: Add(*doc, std::make_unique<pel::TGRectangulo>(x, y, x + 0.8, y + 0.5), color, 0, true); break;
      case 3: {
        auto p = std::make_unique<pel::TGPoligono>();
        p->Points = {{x, y}, {x + 1, y + 0.2}, {x + 0.7, y + 0.9}, {x - 0.2, y + 0.6}};
        Add(*doc, std::move(p), color, 1, true);
        break;
      }
      case 4: {
        auto p = std::make_unique<pel::TGPolilinea>();
        for (int k = 0; k < 8; ++k) p->Points.push_back({x + 0.2 * k, y + 0.15 * (k % 3)});
        Add(*doc, std::move(p), color, 3, false);
        break;
      }
      case 5: Add(*doc, std::make_unique<pel::TGPunto>(x, y), color, 1, false); break;
      case 6:
        Add(*doc, std::make_unique<pel::TGTexto>(0, x, y, "Hemoglobina 14,2 g/dL"), 0, 1, false);
        break;
      case 7:
        Add(*doc, std::make_unique<pel::TGTexto>(1, x, y, "<b>Resultado</b> H<v>2O <color:900>alto</color>"), 0,
            1, false);
        break;
      case 8: {
        const std::vector<std::string> paragraphs = {"Valores de referencia seg\xfan el laboratorio.",
                                                     "Muestra recibida en buen estado."};
        Add(*doc, std::make_unique<pel::TGMemo>(0, x, y, 3, 1, &paragraphs), 0, 1, false);
        break;
      }
    }
  }
  doc->SetCurrentSheet(1);
  return doc;
}

struct Screen {
  Screen() : image(1920, 1080, QImage::Format_ARGB32_Premultiplied), target(&image), doc(MixedSheet()) {
    surface.CreateFitWidth(&target, doc->PageWidth(), doc->PageHeight());
    doc->UpdateCalculations();
    doc->DrawSheet(surface);  // layout and calculation pass out of the way
    target.Flush();
  }
  QImage image;
  pel::TImageTarget target;
  std::unique_ptr<pel::TGPagina> doc;
  pel::TGLaser surface;
};

void Redraw(benchmark::State& state, int fastDraw) {
  Screen s;
  s.surface.FastDraw = fastDraw;
  for (auto _ : state) {
    // A drag moves the view a little before every redraw.
    s.surface.Pan(0.01, 0.01);
    s.doc->UpdateCalculations();  // as the viewer does before every redraw
    s.doc->DrawSheet(s.surface);
    s.target.Flush();
    benchmark::DoNotOptimize(s.image.constBits());
  }
  state.counters["objects"] = kObjects;
}

void BM_Redraw_Full(benchmark::State& state) { Redraw(state, 0); }
void BM_Redraw_FastDraw(benchmark::State& state) { Redraw(state, 1); }
BENCHMARK(BM_Redraw_Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw_FastDraw)->Unit(benchmark::kMillisecond);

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
