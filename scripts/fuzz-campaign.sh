#!/usr/bin/env bash
# A long fuzz campaign counted in CPU time, resumable: each target named runs until its own
# CPU time (user + system, summed over every run) reaches BUDGET seconds (3600 by default).
#   scripts/fuzz-campaign.sh BUILD_DIR STATE_DIR TARGET...
# STATE_DIR keeps, per target, the CPU seconds spent (<target>.cpu), the corpus, the log and
# what was found; a later call goes on where the last one stopped. Counting CPU rather than
# wall time lets the campaign run at low priority beside other work (nice -n 19). A finding
# stops its target (<target>.stopped says why) and the next one starts. libFuzzer's time-out
# is wall time, so a time-out found while starved of CPU must be re-timed before it counts.
set -u
build=${1:?build folder}
state=${2:?state folder}
shift 2
budget=${BUDGET:-3600}
tck=$(getconf CLK_TCK)
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp:print_suppressions=0}
export QT_QPA_PLATFORM=offscreen
mkdir -p "$state"
for t in "$@"; do
  [ -f "$state/$t.stopped" ] && continue
  spent=$(cat "$state/$t.cpu" 2>/dev/null || echo 0)
  [ "$spent" -ge "$budget" ] && continue
  dict=$(awk -v t="$t" '$1==t{print $2}' "$build/fuzz/targets.txt")
  mkdir -p "$state/corpus/$t" "$state/findings/$t"
  args=(-timeout=300 -rss_limit_mb=2048 -malloc_limit_mb=768 -print_final_stats=1
        -artifact_prefix="$state/findings/$t/")
  [ -n "$dict" ] && [ "$dict" != "-" ] && args+=(-dict="$dict")
  echo "=== $(date -u +%FT%TZ) $t starts at $spent CPU s" >>"$state/$t.log"
  "$build/bin/fuzz_$t" "${args[@]}" "$state/corpus/$t" "$build/fuzz/seeds/$t" >>"$state/$t.log" 2>&1 &
  pid=$!
  # The CPU time is written down every 10 s, so a campaign cut short loses little.
  while kill -0 "$pid" 2>/dev/null; do
    sleep 10
    # Once the fuzzer has exited its figures are gone: the last reading stands.
    times=$(awk '{print $14, $15}' "/proc/$pid/stat" 2>/dev/null) || break
    read -r ut st <<<"$times"
    now=$((spent + (ut + st) / tck))
    echo "$now" >"$state/$t.cpu.new" && mv "$state/$t.cpu.new" "$state/$t.cpu"
    [ "$now" -ge "$budget" ] && kill -INT "$pid"
  done
  wait "$pid"
  rc=$?
  echo "=== $(date -u +%FT%TZ) $t exits with $rc at $(cat "$state/$t.cpu") CPU s" >>"$state/$t.log"
  # 72 is libFuzzer's exit on an interrupt (the budget reached); 0 a run that ended itself.
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 72 ]; then
    echo "finding (exit $rc), see $state/findings/$t" >"$state/$t.stopped"
  fi
done
