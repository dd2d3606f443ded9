// Memos: wrapping, justifying and shrinking paragraphs, then drawing them word by word on
// the viewer's page image. Reports are mostly memos, so this is the cost of a page.
//
// BM_MemoLayoutAndDraw: 1,000 memos of 400 characters (justified, shrink to fit), each
// laid out afresh and drawn; the "per_memo" counter is the time of one memo.
// BM_SheetRedraw: a full A4 sheet of 200 such memos redrawn on a 1240 x 1754 image, as the
// viewer does on every repaint (the layout of the last draw is reused). Target: 100 ms.
// BM_SheetFirstDraw: the same sheet when every memo has to be laid out again.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/GPagina.h"
#include "document/ProgramContexts.h"
#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"
#include "objects/GMemo.h"

namespace {

// The program's context: texts measure with real fonts, as in the viewer.
const pel::ProgramContext& Desktop() {
  static const pel::ProgramContext context = pel::DesktopContext();
  return context;
}

// 400 characters of report prose, starting at a different word for each memo.
std::string Text400(int seed) {
  // Windows-1252 accents, split off so that no hex escape swallows the next letter.
  static const char* words[] = {"El",          "ensayo",   "de",         "compresi\xf3" "n", "sobre",
                                "probetas",    "cil\xed" "ndricas",     "de",            "hormig\xf3" "n",
                                "HA-25",       "curadas",  "durante",    "28",            "d\xed" "as",
                                "en",          "c\xe1" "mara",          "h\xfa" "meda", "dio",
                                "una",         "resistencia",            "media",         "de",
                                "31,4",        "MPa,",     "conforme",   "a",             "la",
                                "norma",       "UNE-EN",   "12390-3."};
  constexpr int n = sizeof words / sizeof *words;
  std::string s;
  for (int i = seed; s.size() < 400; ++i) {
    if (!s.empty()) s += ' ';
    s += words[i % n];
  }
  s.resize(400);
  return s;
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

std::unique_ptr<pel::TGMemo> MakeMemo(int seed, double x, double y, double w, double h) {
  auto memo = std::make_unique<pel::TGMemo>(3, x, y, w, h);
  memo->SetText(Text400(seed));
  memo->AutoSize = pel::kAutoSizeShrink;
  memo->SetFontSize(40);
  return memo;
}

void BM_MemoLayoutAndDraw(benchmark::State& state) {
  Page page;
  std::vector<std::unique_ptr<pel::TGMemo>> memos;
  // Boxes of 9 x 4 cm tiled over the sheet (they overlap; the sheet is a canvas only).
  for (int i = 0; i < 1000; ++i) memos.push_back(MakeMemo(i, 0.5 + (i % 2) * 10, 0.5 + (i / 2 % 6) * 4.8, 9, 4));
  for (auto _ : state) {
    for (auto& memo : memos) {
      memo->SetDirty(true);
      memo->Draw(page.surface);
    }
  }
  page.target.Flush();
  state.counters["per_memo"] = benchmark::Counter(static_cast<double>(memos.size()),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
  state.counters["lines"] = static_cast<double>(memos.front()->Lines.size());
  state.counters["font"] = memos.front()->LayoutFont.Size;
}
BENCHMARK(BM_MemoLayoutAndDraw)->Unit(benchmark::kMillisecond);

// A sheet tiled with 200 memos: 5 columns of 40, 4 x 0.7 cm each.
std::unique_ptr<pel::TGPagina> MakeSheet() {
  auto doc = std::make_unique<pel::TGPagina>(Desktop());
  pel::TGHoja& sheet = doc->AddSheet(0);
  for (int i = 0; i < 200; ++i) {
    auto memo = MakeMemo(i, 0.3 + (i % 5) * 4.1, 0.4 + (i / 5) * 0.72, 4, 0.7);
    memo->SetOwner(doc.get());
    sheet.AddObject(std::move(memo));
  }
  return doc;
}

void BM_SheetRedraw(benchmark::State& state) {
  Page page;
  auto doc = MakeSheet();
  doc->UpdateCalculations();
  doc->DrawSheet(page.surface);  // the first draw lays every memo out
  for (auto _ : state) {
    doc->NeedsRecalc = false;
    doc->DrawSheet(page.surface);
    page.target.Flush();
  }
  auto* first = dynamic_cast<pel::TGMemo*>(doc->Sheet(0)->Object(0));
  state.counters["lines"] = static_cast<double>(first->Lines.size());
  state.counters["font"] = first->LayoutFont.Size;
}
BENCHMARK(BM_SheetRedraw)->Unit(benchmark::kMillisecond);

void BM_SheetFirstDraw(benchmark::State& state) {
  Page page;
  auto doc = MakeSheet();
  for (auto _ : state) {
    for (auto& object : doc->Sheet(0)->Objects()) object->SetDirty(true);
    doc->NeedsRecalc = false;
    doc->DrawSheet(page.surface);
    page.target.Flush();
  }
}
BENCHMARK(BM_SheetFirstDraw)->Unit(benchmark::kMillisecond);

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
