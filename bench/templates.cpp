// Template evaluation: what a text of numeric blocks costs per block, the engine's start-up
// included (every block runs on its own engine).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "scripting/Templates.h"

namespace {

// "Total 1: {[CALC1.V1]*1.16|2} ..." with `blocks` blocks, each naming two placeholders.
std::string NumericText(int blocks) {
  std::string text;
  for (int i = 0; i < blocks; ++i) {
    const std::string n = std::to_string(i % 10);
    text += "Total " + std::to_string(i) + ": {[CALC1.V" + n + "]*1.16+[CALC1.W" + n + "]|2}\r\n";
  }
  return text;
}

void Names(std::vector<std::string>& names, std::vector<std::string>& values) {
  for (int i = 0; i < 10; ++i) {
    names.push_back("[CALC1.V" + std::to_string(i) + "]");
    values.push_back(std::to_string(i) + ".25");
    names.push_back("[CALC1.W" + std::to_string(i) + "]");
    values.push_back(std::to_string(i * 3));
  }
}

void BM_NumericBlocks(benchmark::State& state) {
  const int blocks = static_cast<int>(state.range(0));
  const std::string source = NumericText(blocks);
  std::vector<std::string> names, values;
  Names(names, values);
  for (auto _ : state) {
    std::string text = source;
    pel::EvaluateTemplate(text, names, values, true);
    benchmark::DoNotOptimize(text);
  }
  // Reported as time per block.
  state.SetItemsProcessed(state.iterations() * blocks);
  state.counters["per_block"] = benchmark::Counter(static_cast<double>(blocks) * state.iterations(),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NumericBlocks)->Arg(100)->Unit(benchmark::kMicrosecond);

// One block alone: engine start-up, compile and run.
void BM_OneBlock(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(pel::EvaluateBlock("3.25*1.16+9.0", false, 2, '.'));
}
BENCHMARK(BM_OneBlock)->Unit(benchmark::kMicrosecond);

// Placeholders and pairs only, no blocks: the text side of the work.
void BM_PlaceholdersOnly(benchmark::State& state) {
  std::string source;
  for (int i = 0; i < 100; ++i) source += "Valor [CALC1.V" + std::to_string(i % 10) + "] mg/dl\r\n";
  std::vector<std::string> names, values;
  Names(names, values);
  for (auto _ : state) {
    std::string text = source;
    pel::EvaluateTemplate(text, names, values, true);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_PlaceholdersOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
