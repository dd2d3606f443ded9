#!/usr/bin/env bash
# Times whole commands: `vxg script` against Lua 5.4 on the same four programs (bench/engine/),
# start-up included, best of RUNS runs each, and prints the ratio ours / Lua (target: <= 2).
# Usage: bash bench/engine.sh [BUILD_DIR]   (RUNS=5 by default)
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
VXG="$BUILD_DIR/bin/vxg"
[ -x "$VXG" ] || { echo "engine.sh: $VXG not built" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "engine.sh: lua5.4 not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

# Best wall time in seconds of RUNS runs of a command (its output must match between the two).
best() {
  local best=""
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    t1=$(date +%s.%N)
    local t
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%.3f' "$best"
}

printf '%-8s %10s %10s %8s\n' program "vxg (s)" "lua (s)" ratio
status=0
for p in loop fib concat sqrt; do
  ours_out=$("$VXG" script "$HERE/engine/$p.pas" 2>&1 | tr -d '\r')
  lua_out=$(lua5.4 "$HERE/engine/$p.lua" 2>&1)
  if [ "$ours_out" != "$lua_out" ]; then
    echo "engine.sh: $p: outputs differ: '$ours_out' vs '$lua_out'" >&2
    status=1
  fi
  ours=$(best "$VXG" script "$HERE/engine/$p.pas")
  lua=$(best lua5.4 "$HERE/engine/$p.lua")
  printf '%-8s %10s %10s %8.2f\n' "$p" "$ours" "$lua" "$(echo "$ours / $lua" | bc -l)"
done
exit $status
