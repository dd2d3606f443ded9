// The cost of one template block: a fresh engine, the standard library, one global,
// compile and run of a small numeric expression (target: well under 20 microseconds).
#include <benchmark/benchmark.h>

#include "scripting/engine/ScriptEngine.h"

namespace {

using pel::script::ScriptEngine;
using pel::script::StandardLibrary;
using pel::script::Value;

void RunBlock(const char* program) {
  ScriptEngine e;
  e.Attach(StandardLibrary());
  e.SetProgram(program);
  e.SetGlobal("Valor", Value::Float(0));
  e.SetBlocking(true);
  if (e.Compile()) {
    e.SetTimeout(120);
    e.Execute();
  }
  benchmark::DoNotOptimize(e.FindGlobal("Valor")->f);
}

void BM_NumericBlock(benchmark::State& state) {
  for (auto _ : state) RunBlock("Valor:= 1.0*(12.5*3+4/2);");
}
BENCHMARK(BM_NumericBlock);

void BM_TextBlock(benchmark::State& state) {
  for (auto _ : state) RunBlock("Valor:= UpperCase('total') + ' ' + FloatToStr(Round(2.5));");
}
BENCHMARK(BM_TextBlock);

}  // namespace

BENCHMARK_MAIN();
