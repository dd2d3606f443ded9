#!/usr/bin/env bash
# Times whole commands: `vxg script` against Lua 5.4 on the same four programs (bench/engine/),
# start-up included, best of RUNS runs each. Prints wall and CPU (user + system) seconds and
# the ratios ours / Lua (target: no program above 2). CPU time is the steadier figure on a
# busy machine.
# Usage: bash bench/engine.sh [BUILD_DIR]   (RUNS=5 by default)
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-5}
HERE=$(cd "$(dirname "$0")" && pwd)
VXG="$BUILD_DIR/bin/vxg"
[ -x "$VXG" ] || { echo "engine.sh: $VXG not built" >&2; exit 1; }
command -v lua5.4 >/dev/null || { echo "engine.sh: lua5.4 not installed" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
TIMES=$(mktemp)
trap 'rm -f "$TIMES"' EXIT

# Best wall and best CPU seconds of RUNS runs of a command, as "wall cpu".
best() {
  local bw="" bc=""
  for _ in $(seq "$RUNS"); do
    /usr/bin/time -f "%e %U %S" -o "$TIMES" "$@" > /dev/null 2>&1
    local w u s c
    read -r w u s < "$TIMES"
    c=$(echo "$u + $s" | bc -l)
    if [ -z "$bw" ] || [ "$(echo "$w < $bw" | bc -l)" = 1 ]; then bw=$w; fi
    if [ -z "$bc" ] || [ "$(echo "$c < $bc" | bc -l)" = 1 ]; then bc=$c; fi
  done
  echo "$bw $bc"
}

printf '%-8s %9s %9s %7s   %9s %9s %7s\n' program "vxg wall" "lua wall" ratio "vxg cpu" "lua cpu" ratio
status=0
for p in loop fib concat sqrt; do
  ours_out=$("$VXG" script "$HERE/engine/$p.pas" 2>/dev/null | tr -d '\r')
  lua_out=$(lua5.4 "$HERE/engine/$p.lua" 2>/dev/null)
  if [ "$ours_out" != "$lua_out" ]; then
    echo "engine.sh: $p: outputs differ: '$ours_out' vs '$lua_out'" >&2
    status=1
  fi
  read -r ow oc <<< "$(best "$VXG" script "$HERE/engine/$p.pas")"
  read -r lw lc <<< "$(best lua5.4 "$HERE/engine/$p.lua")"
  ratio() { if [ "$(echo "$2 > 0" | bc -l)" = 1 ]; then echo "$1 / $2" | bc -l; else echo 0; fi; }
  printf '%-8s %9.3f %9.3f %7.2f   %9.3f %9.3f %7.2f\n' "$p" "$ow" "$lw" "$(ratio "$ow" "$lw")" "$oc" "$lc" "$(ratio "$oc" "$lc")"
done
# Start-up alone: an empty script.
EMPTY=$(mktemp --suffix=.pas)
: > "$EMPTY"
read -r ew ec <<< "$(best "$VXG" script "$EMPTY")"
rm -f "$EMPTY"
printf 'start-up of vxg script (empty program): %.3f s wall, %.3f s cpu\n' "$ew" "$ec"
exit $status
