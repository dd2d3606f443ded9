// The calculation pass of a report with 50 calculators of 30 script lines each, every one
// run: opening the document and the pass (target: the pass within 20 ms), and the pass
// alone over an open document.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/GPagina.h"
#include "format/VXStreams.h"
#include "objects/GPrimitives.h"
#include "scripting/Calculator.h"
#include "support/Messages.h"

namespace {

// Each calculator is paired with one line object, so sheet 0 holds 100 objects, and all of them
// are saved and reloaded through ReportBytes.
constexpr int kCalculators = 50;

// 30 lines of what report scripts do: arithmetic on their variables, a loop, choices,
// texts built with the library.
std::string Script(int n) {
  // The text uses CRLF line ends, and only n changes it: n % 7 + 1 sets the loop factor and n goes
  // into TITULO. For n = 0 the factor is 1, so suma is 210 and media 10.5, which takes the 'bajo'
  // branch. For n = 2 the factor is 3, so suma is 630 and media 31.5, which takes 'alto' and so
  // adds 0.5 to ALTO.
  std::string s;
  s += "var i, suma: Integer;\r\n";
  s += "var media, desv: Float;\r\n";
  s += "var t: String;\r\n";
  s += "begin\r\n";
  s += "  suma := 0;\r\n";
  s += "  for i := 1 to 20 do\r\n";
  s += "    suma := suma + i * " + std::to_string(n % 7 + 1) + ";\r\n";
  s += "  media := suma / 20;\r\n";
  s += "  desv := 0;\r\n";
  s += "  for i := 1 to 20 do\r\n";
  s += "    desv := desv + Sqr(i - media);\r\n";
  s += "  desv := Sqrt(desv / 19);\r\n";
  s += "  if media > 30 then\r\n";
  s += "    t := 'alto'\r\n";
  s += "  else\r\n";
  s += "    t := 'bajo';\r\n";
  // ANCHO, ALTO, TITULO and RESULTADO are not declared by the script's var lines; they are the
  // calculator variables that ReportBytes adds with AddVar.
  s += "  ANCHO := Round(media * 100) / 100;\r\n";
  s += "  ALTO := ANCHO / 2 + 1;\r\n";
  s += "  TITULO := 'Ensayo ' + IntToStr(" + std::to_string(n) + ") + ': ' + t;\r\n";
  s += "  RESULTADO := FloatToStr(desv);\r\n";
  s += "  if Pos('alto', TITULO) > 0 then\r\n";
  s += "    ALTO := ALTO + 0.5;\r\n";
  s += "  i := 0;\r\n";
  s += "  while i < 10 do\r\n";
  s += "    i := i + 1;\r\n";
  s += "  t := UpperCase(Copy(TITULO, 1, 6));\r\n";
  s += "  ANCHO := ANCHO + Length(t) * 0;\r\n";
  s += "  ALTO := Trunc(ALTO * 10) / 10;\r\n";
  s += "  TITULO := TITULO + ' (' + t + ')';\r\n";
  s += "end;\r\n";
  return s;
}

// The report is built once in memory and returned as the bytes SaveToStream writes, so every
// benchmark parses the same saved form.
std::string ReportBytes() {
  pel::TGPagina doc;
  doc.AddSheet(0);
  for (int n = 0; n < kCalculators; ++n) {
    auto calc = std::make_unique<pel::TGCalc>("CALC" + std::to_string(n + 1));
    calc->Script = Script(n);
    for (const char* name : {"ANCHO", "ALTO", "RESULTADO"}) calc->AddVar(name)->SetValueText("0");
    pel::TGVar* title = calc->AddVar("TITULO");
    // TITULO alone gets kind "T", and the script assigns it texts; the other three variables start
    // from the value text "0".
    title->SetKind("T");
    // The calculators are saved with NeedsRun false; BM_CalculationPass sets it back to true
    // before each of its passes.
    calc->NeedsRun = false;
    doc.Sheet(0)->AddObject(std::move(calc));
    auto line = std::make_unique<pel::TGLinea>(1, 1, 2, 2);
    const std::string c = "[CALC" + std::to_string(n + 1);
    // For n = 0 the points read "(1,[CALC1.ALTO]) ([CALC1.ANCHO],5)" and the width reads
    // "[CALC1.ALTO]+1", so each line refers to the variables of its own calculator.
    line->SetPointsExpr("(1," + c + ".ALTO]) (" + c + ".ANCHO],5)");
    line->SetWidthExpr(c + ".ALTO]+1");
    doc.Sheet(0)->AddObject(std::move(line));
  }
  pel::TStream s;
  doc.SaveToStream(s);
  return s.Bytes();
}

// Each iteration builds a new document from the saved bytes, so the timing covers parsing as well
// as the pass.
void BM_OpenAndCalculate(benchmark::State& state) {
  const std::string bytes = ReportBytes();
  // Messages are recorded rather than shown; after the loop, the first recorded message, if any,
  // turns the run into an error.
  pel::RecordingMessages quiet;
  pel::ScopedMessageService scope(&quiet);
  for (auto _ : state) {
    pel::TGPagina doc;
    pel::TStream s(bytes);
    doc.LoadFromStream(s);
    doc.RunCalculations();
    benchmark::DoNotOptimize(doc.NeedsRecalc);
  }
  if (!quiet.entries.empty()) state.SkipWithError(quiet.entries.front().text.c_str());
}
BENCHMARK(BM_OpenAndCalculate)->Unit(benchmark::kMillisecond);

// Here the document is loaded once, outside the loop, and only RunCalculations is timed.
void BM_CalculationPass(benchmark::State& state) {
  const std::string bytes = ReportBytes();
  pel::RecordingMessages quiet;
  pel::ScopedMessageService scope(&quiet);
  pel::TGPagina doc;
  pel::TStream s(bytes);
  doc.LoadFromStream(s);
  for (auto _ : state) {
    // Resetting the flags is left out of the timing so that only the pass is measured.
    state.PauseTiming();
    for (const auto& object : doc.Sheet(0)->Objects())
      if (auto* calc = dynamic_cast<pel::TGCalc*>(object.get())) calc->SetNeedsRun(true);
    state.ResumeTiming();
    doc.RunCalculations();
  }
  if (!quiet.entries.empty()) state.SkipWithError(quiet.entries.front().text.c_str());
}
BENCHMARK(BM_CalculationPass)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
