// Tables: a results table of 40 rows by 8 columns, every cell with text, on an A4 sheet
// drawn at 1240 x 1754 as the viewer shows it.
//
// BM_TableRedraw: the sheet redrawn with the layout of the last draw (cell geometry and
// the wrapped, shrunk texts kept), as on every repaint. Target: 30 ms.
// BM_TableFirstDraw: the same sheet when the table changed: every cell is placed again and
// every text laid out again. Target: 150 ms.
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
#include "objects/GTabla.h"

namespace {

constexpr int kRows = 40;
constexpr int kColumns = 8;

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

// The text of a cell: a heading in the first row, a sample name in the first column and
// values with units elsewhere (some long enough to wrap or shrink).
std::string CellText(int row, int col) {
  if (row == 1) return "Columna " + std::to_string(col);
  if (col == 1) return "P-" + std::to_string(100 + row);
  std::string text = std::to_string(20 + (row * 7 + col * 3) % 15) + "," + std::to_string((row + col) % 10) + " MPa";
  if ((row + col) % 5 == 0) text += " (media de tres probetas)";
  return text;
}

struct Sheet {
  Sheet() : doc(std::make_unique<pel::TGPagina>(Desktop())) {
    auto owned = std::make_unique<pel::TGTabla>(1, 1, 20, 28.6);
    table = owned.get();
    table->SetRows(kRows);
    table->SetColumns(kColumns);
    table->SetFontSize(40);
    for (int row = 1; row <= kRows; ++row) {
      for (int col = 1; col <= kColumns; ++col) {
        pel::TGCelda* cell = table->AddCell(row, col, 1, 1);
        cell->SetText(CellText(row, col));
        cell->SetAlignment(1);
        if (row == 1) {
          cell->SetFilled(true);
          cell->SetFillColor(15786192);
          cell->SetBold(true);
        }
      }
    }
    owned->SetOwner(doc.get());
    doc->AddSheet(0).AddObject(std::move(owned));
  }
  std::unique_ptr<pel::TGPagina> doc;
  pel::TGTabla* table = nullptr;
};

void BM_TableRedraw(benchmark::State& state) {
  Page page;
  Sheet sheet;
  sheet.doc->DrawSheet(page.surface);  // the first draw places the cells and lays out the texts
  for (auto _ : state) {
    sheet.doc->NeedsRecalc = false;
    sheet.doc->DrawSheet(page.surface);
    page.target.Flush();
  }
  state.counters["cells"] = static_cast<double>(sheet.table->Cells().size());
}
BENCHMARK(BM_TableRedraw)->Unit(benchmark::kMillisecond);

void BM_TableFirstDraw(benchmark::State& state) {
  Page page;
  Sheet sheet;
  for (auto _ : state) {
    sheet.table->SetDirty(true);
    sheet.doc->NeedsRecalc = false;
    sheet.doc->DrawSheet(page.surface);
    page.target.Flush();
  }
  state.counters["cells"] = static_cast<double>(sheet.table->Cells().size());
}
BENCHMARK(BM_TableFirstDraw)->Unit(benchmark::kMillisecond);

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
