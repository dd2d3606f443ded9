// A calculator whose script draws a 40 x 8 result table cell by cell (PonCelda) and a chart
// of 1,000 points (AddPtoFun), then hands both to the document as one block (PasaPag).
// Target: the whole calculator run (compile, run, placement) within 30 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/GPagina.h"
#include "objects/GGrupo.h"
#include "scripting/Calculator.h"
#include "support/Messages.h"

namespace {

const char* const kScript =
    "var r, c, t, g, f, i: Integer;\r\n"
    "var x: Float;\r\n"
    "begin\r\n"
    "  t := Dibuja(CALC, 'TABLA', '(0,0) (10,0) (0,16)', '40', '8');\r\n"
    "  ModTabla(CALC, t, 1, '[N]Arial', 30);\r\n"
    "  for r := 1 to 40 do\r\n"
    "    for c := 1 to 8 do\r\n"
    "      if r = 1 then\r\n"
    "        PonCelda(CALC, t, r, c, 1, 1, 'Col ' + IntToStr(c), 1, '', ColorRGB(220, 220, 220))\r\n"
    "      else\r\n"
    "        PonCelda(CALC, t, r, c, 1, 1, FloatToStr(BASE * r + c / 10), 2, '', '');\r\n"
    "  g := Dibuja(CALC, 'GRAFICA', '(10.5,0) (18,0) (10.5,8)', 'Curva de carga', '');\r\n"
    "  f := PonFuncion(CALC, g, '', 'POLILINEA', '255', '2', '');\r\n"
    "  for i := 0 to 999 do begin\r\n"
    "    x := i / 10;\r\n"
    "    AddPtoFun(CALC, g, f, x, BASE * Sin(x / 5) + x);\r\n"
    "  end;\r\n"
    "  ModGrafica(CALC, g, 'Tiempo', 'Carga', 's', 'kN', False, False, False, False);\r\n"
    "  PasaPag(CALC, 'RESULTADOS');\r\n"
    "end;\r\n";

void BM_DrawingCalculatorRun(benchmark::State& state) {
  pel::RecordingMessages quiet;
  pel::ScopedMessageService scope(&quiet);
  size_t placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto doc = std::make_unique<pel::TGPagina>();
    doc->AddSheet(0);
    auto calc = std::make_unique<pel::TGCalc>("CALC1");
    calc->Script = kScript;
    calc->AddVar("BASE")->SetValueText("12.5");
    calc->SetOwner(doc.get());
    pel::TGCalc& run = *calc;
    doc->Sheet(0)->AddObject(std::move(calc));
    state.ResumeTiming();
    run.Run();
    state.PauseTiming();
    placed = static_cast<size_t>(doc->Sheet(0)->ObjectCount());
    doc.reset();
    state.ResumeTiming();
  }
  // The calculator and the placed block, and no message (a script error would show one).
  if (placed != 2) state.SkipWithError("the block was not placed");
  if (!quiet.entries.empty()) state.SkipWithError(quiet.entries.front().text.c_str());
}
BENCHMARK(BM_DrawingCalculatorRun)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
