#!/usr/bin/env bash
# Times `pelmora FILE` from start to the first complete paint of the example report on an
# X server of its own (Xvfb): the program, run with PELMORA_BENCH_FIRST_PAINT set, reports
# the time from entering it to that paint on stderr and ends. Also the wall time from
# launching the process to its exit (loading the executable and tearing down included),
# an upper bound, and the CPU time of the whole run, the steadier figure on a busy machine.
# Best and median of RUNS runs in ms (target: first paint within 150 ms).
# Usage: bash bench/first_paint.sh [BUILD_DIR]   (RUNS=15 by default)
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-15}
HERE=$(cd "$(dirname "$0")" && pwd)
PELMORA="$(cd "$BUILD_DIR" && pwd)/bin/pelmora"
DOC="$HERE/../examples/informe.vxg"
[ -x "$PELMORA" ] || { echo "first_paint.sh: $PELMORA not built" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "first_paint.sh: xvfb-run not installed" >&2; exit 1; }
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
# Settings and desktop files of these runs stay here.
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

cat > "$WORK/runs.sh" <<'INNER'
set -euo pipefail
PELMORA=$1 DOC=$2 RUNS=$3 OUT=$4
PELMORA_BENCH_FIRST_PAINT=1 "$PELMORA" "$DOC" 2> /dev/null || true  # warm: file cache, fonts
for _ in $(seq "$RUNS"); do
  t0=$(date +%s%N)
  PELMORA_BENCH_FIRST_PAINT=1 /usr/bin/time -f "cpu %U %S" "$PELMORA" "$DOC" 2> "$OUT/err"
  t1=$(date +%s%N)
  paint=$(grep -o 'first paint [0-9.]*' "$OUT/err" | grep -o '[0-9.]*$')
  cpu=$(awk '/^cpu /{printf "%.0f", ($2 + $3) * 1000}' "$OUT/err")
  echo "$paint $(( (t1 - t0) / 1000000 )) $cpu" >> "$OUT/times"
done
INNER
xvfb-run -a -s "-screen 0 1920x1080x24" bash "$WORK/runs.sh" "$PELMORA" "$DOC" "$RUNS" "$WORK"

stats() { sort -n | awk '{a[NR]=$1} END {printf "best %.1f ms, median %.1f ms", a[1], a[int((NR+1)/2)]}'; }
echo "pelmora $(basename "$DOC"): start to first complete paint: $(cut -d' ' -f1 "$WORK/times" | stats)"
echo "pelmora $(basename "$DOC"): launch to exit (upper bound):  $(cut -d' ' -f2 "$WORK/times" | stats)"
echo "pelmora $(basename "$DOC"): CPU time of a whole run:      $(cut -d' ' -f3 "$WORK/times" | stats)"
echo "machine load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
