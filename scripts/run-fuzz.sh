#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build, one after the other, in one of two ways:
#   scripts/run-fuzz.sh BUILD_DIR SECONDS
#     Each target runs SECONDS of wall-clock time from its seeds and the corpus earlier runs
#     left in BUILD_DIR/fuzz/corpus/<name>, which grows (`make fuzz`).
#   scripts/run-fuzz.sh BUILD_DIR --smoke
#     The short run of `make test`: each target replays its seeds (the regression inputs
#     that belong to it among them), then runs a fixed number of mutations from a fixed
#     seed, starting from a fresh corpus. The number is the target's smoke runs in
#     fuzz/CMakeLists.txt, or FUZZ_SMOKE_RUNS for every target. Nothing here depends on how
#     fast the machine is but the time-out of one input (FUZZ_INPUT_TIMEOUT, 30 s), so a
#     commit does the same work and finds the same things on any machine (as far as the
#     targets themselves are deterministic: see DEVELOPERS.md).
# A crash, leak, time-out or memory blow-up stops the run with the input saved as
# BUILD_DIR/fuzz/findings/<name>/crash-... (or leak-, timeout-, oom-). The last line of each
# target gives its figures.
set -euo pipefail
build=${1:?build folder}
mode=${2:?seconds per target, or --smoke}
list="$build/fuzz/targets.txt"
[ -f "$list" ] || { echo "no fuzz targets in $build (configure with -DPELMORA_FUZZ=ON)" >&2; exit 1; }
smoke=0
if [ "$mode" = --smoke ]; then
  smoke=1
elif ! [[ "$mode" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 BUILD_DIR SECONDS|--smoke" >&2
  exit 2
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen
# Qt seeds its hashes at random in every process; the smoke's coverage must not change
# with them.
export QT_HASH_SEED=0
# Targets named in FUZZ_SKIP (space-separated) are left out of this run.
skip=" ${FUZZ_SKIP:-} "
# Seconds one input may take in the smoke before it counts as a hang: far above the
# slowest seed under the sanitizers, so that only a real hang trips it on a slow machine.
input_timeout=${FUZZ_INPUT_TIMEOUT:-30}

# Addresses reach the mutations (libFuzzer learns from the operands of comparisons, pointers
# among them), so the smoke runs without address randomisation where the system allows it.
fixed=()
if [ "$smoke" = 1 ] && setarch "$(uname -m)" -R true 2>/dev/null; then
  fixed=(setarch "$(uname -m)" -R)
elif [ "$smoke" = 1 ]; then
  echo "fuzz smoke: addresses stay randomised here (setarch -R refused); coverage may differ from run to run" >&2
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The last value libFuzzer printed for a stat:: line of the log.
stat() { sed -n "s/^stat::$1: *//p" "$2" | tail -1; }

failed=0
while read -r name dict runs; do
  [ -n "$name" ] || continue
  if [[ "$skip" == *" $name "* ]]; then echo "fuzz $name skipped (FUZZ_SKIP)"; continue; fi
  seeds="$build/fuzz/seeds/$name"
  findings="$build/fuzz/findings/$name"
  log="$build/fuzz/$name.log"
  mkdir -p "$findings"
  args=(-rss_limit_mb=2048 -malloc_limit_mb=768 -print_final_stats=1 -artifact_prefix="$findings/")
  [ "$dict" != "-" ] && args+=(-dict="$dict")
  start=$SECONDS
  if [ "$smoke" = 1 ]; then
    runs=${FUZZ_SMOKE_RUNS:-${runs:-}}
    [[ "$runs" =~ ^[0-9]+$ ]] || { echo "fuzz $name: no smoke runs in $list" >&2; failed=1; continue; }
    # The seeds go in by name, in the same order everywhere: given as a folder they would
    # come in the order the file system lists them, and the mutations with them.
    inputs="$scratch/$name.inputs"
    find "$seeds" -type f | LC_ALL=C sort | paste -sd, - >"$inputs"
    replayed=$(find "$seeds" -type f | wc -l)
    corpus="$scratch/$name.corpus"
    mkdir -p "$corpus"
    # -runs counts the replay too (and the empty input libFuzzer tries first). -reload=0:
    # libFuzzer would otherwise look for new files in the corpus every second.
    args+=(-seed=1 -runs=$((replayed + 1 + runs)) -timeout="$input_timeout" -reload=0)
    [ "$replayed" -gt 0 ] && args+=(-seed_inputs=@"$inputs")
  else
    corpus="$build/fuzz/corpus/$name"
    mkdir -p "$corpus"
    args+=(-max_total_time="$mode" -timeout=10)
    # FUZZ_SEED repeats the mutations of an earlier run (as far as the corpus allows).
    [ -n "${FUZZ_SEED:-}" ] && args+=(-seed="$FUZZ_SEED")
  fi
  # New inputs go to the first folder; the smoke's seeds came in by name.
  if [ "$smoke" = 1 ]; then dirs=("$corpus"); else dirs=("$corpus" "$seeds"); fi
  if "${fixed[@]}" "$build/bin/fuzz_$name" "${args[@]}" "${dirs[@]}" >"$log" 2>&1; then
    units=$(stat number_of_executed_units "$log")
    peak=$(stat peak_rss_mb "$log")
    coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+' || true)
    if [ "$smoke" = 1 ]; then
      printf 'fuzz %-20s ok: %s inputs replayed, %s mutations: %s units, %s, corpus %s files, peak %s MB, %s s\n' \
        "$name" "$replayed" "$runs" "${units:-?}" "${coverage:-cov ?}" "$(ls "$corpus" | wc -l)" "${peak:-?}" \
        "$((SECONDS - start))"
    else
      printf 'fuzz %-20s ok: %s runs in %s s, %s, peak %s MB, corpus %s files\n' "$name" "${units:-?}" "$mode" \
        "${coverage:-cov ?}" "${peak:-?}" "$(ls "$corpus" | wc -l)"
    fi
  else
    echo "fuzz $name FAILED (log: $log; input saved in $findings)" >&2
    grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$log" >&2 || tail -20 "$log" >&2
    failed=1
  fi
  [ "$smoke" = 1 ] && rm -rf "$corpus"
done <"$list"
exit $failed
