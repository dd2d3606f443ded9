#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, one after the other:
#   scripts/run-fuzz.sh BUILD_DIR SECONDS
# Each target starts from its seeds and the corpus earlier runs left in
# BUILD_DIR/fuzz/corpus/<name>; a crash, leak, time-out or memory blow-up stops the run
# with the input saved as BUILD_DIR/fuzz/findings/<name>/crash-... (or leak-, timeout-,
# oom-). The last line of each target gives its runs and time.
set -euo pipefail
build=${1:?build folder}
seconds=${2:?seconds per target}
list="$build/fuzz/targets.txt"
[ -f "$list" ] || { echo "no fuzz targets in $build (configure with -DPELMORA_FUZZ=ON)" >&2; exit 1; }

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0}
# Targets named in FUZZ_SKIP (space-separated) are left out of this run.
skip=" ${FUZZ_SKIP:-} "
export QT_QPA_PLATFORM=offscreen
failed=0
while read -r name dict; do
  [ -n "$name" ] || continue
  if [[ "$skip" == *" $name "* ]]; then echo "fuzz $name skipped (FUZZ_SKIP)"; continue; fi
  corpus="$build/fuzz/corpus/$name"
  findings="$build/fuzz/findings/$name"
  mkdir -p "$corpus" "$findings"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=768
        -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$dict" != "-" ] && args+=(-dict="$dict")
  # A fixed seed (FUZZ_SEED) makes a short run repeat the same mutations, so what it finds
  # in CI is found again by the same run here.
  [ -n "${FUZZ_SEED:-}" ] && args+=(-seed="$FUZZ_SEED")
  log="$build/fuzz/$name.log"
  if "$build/bin/fuzz_$name" "${args[@]}" "$corpus" "$build/fuzz/seeds/$name" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    peak=$(sed -n 's/^stat::peak_rss_mb: *//p' "$log" | tail -1)
    printf 'fuzz %-20s ok: %s runs in %s s, peak %s MB, corpus %s files\n' "$name" "${runs:-?}" "$seconds" \
      "${peak:-?}" "$(ls "$corpus" | wc -l)"
  else
    echo "fuzz $name FAILED (log: $log; input saved in $findings)" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" >&2 || tail -20 "$log" >&2
    failed=1
  fi
done <"$list"
exit $failed
