// The viewer's sheet thumbnails for a 50-sheet report: one thumbnail drawn (the work of one
// event-loop turn of the panel, target under 16 ms so keys and the mouse stay served), and
// the real panel in the real window filling itself, with its longest turn as a counter.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <string>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "format/VXStreams.h"
#include "objects/GMemo.h"
#include "objects/GPrimitives.h"
#include "objects/GTexto.h"
#include "viewer/PelmoraMain.h"
#include "viewer/ThumbnailPanel.h"

namespace {

constexpr int kSheets = 50;
constexpr int kObjectsPerSheet = 120;

const pel::ProgramContext& Desktop() {
  static const pel::ProgramContext context = pel::DesktopContext();
  return context;
}

template <class T>
void Add(pel::TGPagina& doc, pel::TGHoja& sheet, std::unique_ptr<T> o) {
  o->SetOwner(&doc);
  sheet.AddObject(std::move(o));
}

// A report of 50 sheets, each with a header, a column of result lines with texts and a
// memo of remarks: what a laboratory report of many pages holds.
std::unique_ptr<pel::TGPagina> Report() {
  auto doc = std::make_unique<pel::TGPagina>(Desktop());
  const std::vector<std::string> remarks = {"Valores de referencia seg\xfan el laboratorio.",
                                            "Muestra recibida en buen estado."};
  for (int s = 0; s < kSheets; ++s) {
    pel::TGHoja& sheet = doc->AddSheet(0);
    Add(*doc, sheet, std::make_unique<pel::TGRectangulo>(1, 1, 20, 3));
    Add(*doc, sheet, std::make_unique<pel::TGTexto>(0, 1.5, 1.5, "INFORME DE ENSAYO"));
    for (int i = 0; i < (kObjectsPerSheet - 3) / 3; ++i) {
      const double y = 4 + 0.6 * i;
      Add(*doc, sheet, std::make_unique<pel::TGTexto>(0, 1.5, y, "Resistencia a compresi\xf3n"));
      Add(*doc, sheet, std::make_unique<pel::TGTexto>(2, 18, y, "32,4 MPa"));
      Add(*doc, sheet, std::make_unique<pel::TGLinea>(1.5, y + 0.5, 19.5, y + 0.5));
    }
    Add(*doc, sheet, std::make_unique<pel::TGMemo>(0, 1.5, 27, 18, 1.5, &remarks));
  }
  doc->SetCurrentSheet(1);
  doc->UpdateCalculations();
  return doc;
}

void BM_OneThumbnail(benchmark::State& state) {
  auto doc = Report();
  const int width = static_cast<int>(state.range(0));
  int sheet = 0;
  for (auto _ : state) {
    QImage image = pel::RenderSheetThumbnail(*doc, sheet % kSheets + 1, width);
    benchmark::DoNotOptimize(image.constBits());
    ++sheet;
  }
  state.counters["objects_per_sheet"] = kObjectsPerSheet;
}
// 120 pixels is the panel's width on a normal screen, 240 on a double-density one.
BENCHMARK(BM_OneThumbnail)->Arg(120)->Arg(240)->Unit(benchmark::kMillisecond);

void BM_PanelFillsItself(benchmark::State& state) {
  QTemporaryDir dir;
  const QString file = dir.filePath("cincuenta.vxg");
  {
    auto doc = Report();
    pel::TStream s;
    doc->SaveToStream(s);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly)) {
      state.SkipWithError("cannot write the report");
      return;
    }
    f.write(s.Bytes().data(), static_cast<qint64>(s.Bytes().size()));
  }
  double longest = 0, total = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pel::TFPelmora window(Desktop());
    window.show();
    while (window.FirstActivationPending()) QCoreApplication::processEvents();
    window.OpenDocument(file);
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    window.Thumbnails().Toggle();
    while (window.Thumbnails().DrawnCount() < kSheets) QCoreApplication::processEvents();
    total = clock.nsecsElapsed() / 1e6;
    longest = std::max(longest, window.Thumbnails().LongestTurnMs());
  }
  state.counters["sheets"] = kSheets;
  state.counters["longest_turn_ms"] = longest;
  state.counters["all_ms"] = total;
}
BENCHMARK(BM_PanelFillsItself)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
