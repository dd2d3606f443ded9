// Measuring and drawing marked-up text: the hot path of every layout (memos, tables,
// charts measure their texts before they draw them).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPrinter>
#include <cstdlib>
#include <string>

#include "drawing/Glaser.h"
#include "drawing/QtTargets.h"

namespace {

// A 200-word paragraph of a lab report with every kind of tag.
std::string Paragraph() {
  // Each entry is one word of the paragraph, some wrapped in markup tags. The degree entry is
  // written as two adjacent literals because a hex escape would otherwise take the following C as
  // one more hex digit.
  const char* words[] = {"Resultado", "<b>del</b>", "ensayo", "de", "<i>tracci\xf3n</i>", "sobre",
                         "probeta", "H<v>2O", "a", "<color:090>23</color>", "\xba" "C", "con",
                         "<u>carga</u>", "m\xe1xima", "de", "12,5", "kN", "y", "<s>m", "m",
                         "<tipo:Courier New>ref-042</tipo>", "seg\xfan", "norma", "UNE", "EN",
                         "ISO", "6892-1", "x<^>2", "<b><i>conforme</i></b>", "."};
  std::string s;
  // n counts the entries (30 here), so the 200 words run through the list six times and then stop
  // at entry 20; word 35, for example, is words[5].
  const int n = sizeof words / sizeof *words;
  for (int i = 0; i < 200; ++i) {
    // A space goes before every word but the first, giving 199 separators and no leading or
    // trailing blank.
    if (i) s += ' ';
    s += words[i % n];
  }
  return s;
}

// Members are built in declaration order: the image first, then the target over its address, then
// the surface set up in the body, so reordering the fields would hand the target an unbuilt image.
struct ScreenSurface {
  ScreenSurface() : img(1200, 1200, QImage::Format_ARGB32_Premultiplied), target(&img) {
    l.Create(&target, 21, 29.7);
  }
  QImage img;
  pel::TImageTarget target;
  pel::TGLaser l;
};

void BM_TextWidthPx_Screen(benchmark::State& state) {
  ScreenSurface s;
  pel::TFont font;
  const std::string text = Paragraph();
  // DoNotOptimize keeps the measured width alive so the call cannot be discarded as unused.
  for (auto _ : state) benchmark::DoNotOptimize(s.l.TextWidthPx(font, text, false));
}
BENCHMARK(BM_TextWidthPx_Screen)->Unit(benchmark::kMicrosecond);

// Layout measures word by word: many short texts.
void BM_TextWidthPx_Word(benchmark::State& state) {
  ScreenSurface s;
  pel::TFont font;
  // One short tagged word per iteration, to weigh the fixed cost of a call against the 200-word
  // measurement above.
  for (auto _ : state) benchmark::DoNotOptimize(s.l.TextWidthPx(font, "<b>tracci\xf3n</b>", false));
}
BENCHMARK(BM_TextWidthPx_Word)->Unit(benchmark::kMicrosecond);

void BM_TextWidthPx_Printer(benchmark::State& state) {
  // A high-resolution printer writing PDF measures at printer resolution without a physical
  // device, for comparison with the screen image.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  pel::TPrinterTarget target(&printer);
  pel::TGLaser l;
  l.Create(&target, 21, 29.7);
  pel::TFont font;
  const std::string text = Paragraph();
  for (auto _ : state) benchmark::DoNotOptimize(l.TextWidthPx(font, text, false));
}
BENCHMARK(BM_TextWidthPx_Printer)->Unit(benchmark::kMicrosecond);

void BM_TextOut_Screen(benchmark::State& state) {
  ScreenSurface s;
  const std::string text = Paragraph();
  for (auto _ : state) {
    // The font is created inside the loop, so its construction is timed along with each TextOut.
    pel::TFont font;
    s.l.TextOut(0, text, 0.5, 5, 0, &font, 0);
  }
}
BENCHMARK(BM_TextOut_Screen)->Unit(benchmark::kMicrosecond);

void BM_TextOut_ScreenRotated(benchmark::State& state) {
  ScreenSurface s;
  const std::string text = Paragraph();
  for (auto _ : state) {
    pel::TFont font;
    // The only change from BM_TextOut_Screen is 0.3 instead of 0 in the fifth argument.
    s.l.TextOut(0, text, 0.5, 5, 0.3, &font, 0);
  }
}
BENCHMARK(BM_TextOut_ScreenRotated)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QGuiApplication is constructed, because the platform plugin is chosen then. A value
  // the user already exported is left alone, so the offscreen plugin only serves machines without
  // a display setting.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  // Unknown command-line arguments end the run with status 1 instead of being ignored.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
