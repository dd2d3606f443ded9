#!/usr/bin/env bash
# Runs every benchmark: the Google Benchmark executables, then the scripts that time commands.
set -euo pipefail
BUILD_DIR=${1:-build}
for b in "$BUILD_DIR"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen "$b" --benchmark_counters_tabular=true
done
for s in bench/*.sh; do
  [ -f "$s" ] || continue
  echo "== $s"
  bash "$s" "$BUILD_DIR"
done
