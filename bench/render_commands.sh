#!/usr/bin/env bash
# Whole commands on a sheet of 40,000 primitives (made by sheet_reference): `vxg render`
# against a plain QPainter program that replays the same canvas calls in the same order and
# writes the same PNG (target: within 1.10 times), and `vxg info` against `vxg render`
# (target: within 1.5 times). Then the example report: `vxg render` against `pdftoppm -r 150`
# of the PDF `vxg pdf` makes of it (target: within 0.6 times), when pdftoppm is installed.
# The commands run interleaved, RUNS times each; the figures are medians of CPU time (user +
# system), the steadier measure on a shared machine, with the load average beside them.
# Usage: bash bench/render_commands.sh [BUILD_DIR]   (RUNS=9 by default)
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-9}
HERE=$(cd "$(dirname "$0")" && pwd)
VXG="$BUILD_DIR/bin/vxg"
REF="$BUILD_DIR/bin/sheet_reference"
for p in "$VXG" "$REF"; do [ -x "$p" ] || { echo "render_commands.sh: $p not built" >&2; exit 1; }; done
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

"$REF" write "$OUT/sheet.vxg" "$OUT/calls.bin" > /dev/null

# Appends the CPU milliseconds of one run of the command to the file named first.
cpu() {
  local into=$1
  shift
  /usr/bin/time -f "%U %S" -o "$OUT/cpu" "$@" > /dev/null 2> "$OUT/err" || { cat "$OUT/err" >&2; exit 1; }
  local u s
  read -r u s < "$OUT/cpu"
  echo "($u + $s) * 1000" | bc -l >> "$into"
}
median() { sort -n "$1" | awk '{v[NR]=$1} END {printf "%.0f", (NR % 2) ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2}'; }

for name in render reference info; do : > "$OUT/$name"; done
for _ in $(seq "$RUNS"); do
  cpu "$OUT/render" "$VXG" render "$OUT/sheet.vxg" "$OUT/render.png"
  cpu "$OUT/reference" "$REF" draw "$OUT/calls.bin" "$OUT/reference.png"
  cpu "$OUT/info" sh -c '"$0" info "$1" > /dev/null' "$VXG" "$OUT/sheet.vxg"
done
if cmp -s "$OUT/render.png" "$OUT/reference.png"; then same="identical PNGs"; else same="PNGs DIFFER"; fi
render=$(median "$OUT/render"); reference=$(median "$OUT/reference"); info=$(median "$OUT/info")
echo "40,000 primitives, median CPU ms of $RUNS interleaved runs (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
printf '  %-34s %6s ms\n' "vxg render" "$render" "plain QPainter reference" "$reference" "vxg info" "$info"
printf '  render / reference %.2f (target 1.10, %s); info / render %.2f (target 1.5)\n' \
  "$(echo "$render / $reference" | bc -l)" "$same" "$(echo "$info / $render" | bc -l)"

if command -v pdftoppm > /dev/null; then
  DOC="$HERE/../examples/informe.vxg"
  "$VXG" pdf "$DOC" "$OUT/informe.pdf" > /dev/null 2>&1
  : > "$OUT/example"; : > "$OUT/pdftoppm"
  for _ in $(seq "$RUNS"); do
    cpu "$OUT/example" "$VXG" render "$DOC" "$OUT/example.png"
    cpu "$OUT/pdftoppm" pdftoppm -r 150 -png "$OUT/informe.pdf" "$OUT/pages"
  done
  example=$(median "$OUT/example"); poppler=$(median "$OUT/pdftoppm")
  echo "example report (load average $(cut -d' ' -f1-3 /proc/loadavg)): vxg render $example ms, pdftoppm -r 150 $poppler ms," \
    "ratio $(printf '%.2f' "$(echo "$example / $poppler" | bc -l)") (target 0.6)"
else
  echo "example report: pdftoppm not installed, comparison skipped"
fi
