#!/usr/bin/env bash
# Times `vxg thumbnail` of the example report as a file manager runs it: a whole command,
# start-up included, at the default size (256) and at 1024. Prints the best and the median
# wall time of RUNS runs in milliseconds (target: the default size within 150 ms), and the
# best CPU time (user + system), the steadier figure on a busy machine.
# Usage: bash bench/thumbnail.sh [BUILD_DIR]   (RUNS=15 by default)
set -euo pipefail
BUILD_DIR=${1:-build}
RUNS=${RUNS:-15}
HERE=$(cd "$(dirname "$0")" && pwd)
VXG="$BUILD_DIR/bin/vxg"
DOC="$HERE/../examples/informe.vxg"
[ -x "$VXG" ] || { echo "thumbnail.sh: $VXG not built" >&2; exit 1; }
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# "best median cpu" milliseconds of RUNS runs of a thumbnail at the given size.
measure() {
  local size=$1 times=() cpu=""
  "$VXG" thumbnail "$DOC" "$OUT/warm.png" --size "$size" > /dev/null 2>&1  # file cache, fonts
  for _ in $(seq "$RUNS"); do
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f "%U %S" -o "$OUT/cpu" "$VXG" thumbnail "$DOC" "$OUT/t.png" --size "$size" > /dev/null 2>&1 \
      || { echo "thumbnail.sh: vxg failed" >&2; exit 1; }
    t1=$(date +%s%N)
    times+=($(( (t1 - t0) / 1000 )))
    local u s c
    read -r u s < "$OUT/cpu"
    c=$(echo "($u + $s) * 1000" | bc -l)
    if [ -z "$cpu" ] || [ "$(echo "$c < $cpu" | bc -l)" = 1 ]; then cpu=$c; fi
  done
  [ -s "$OUT/t.png" ] || { echo "thumbnail.sh: no image written" >&2; exit 1; }
  local sorted
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  local best median
  best=$(echo "$sorted" | head -n 1)
  median=$(echo "$sorted" | sed -n "$(( (RUNS + 1) / 2 ))p")
  echo "$best $median $cpu"
}

printf '%-28s %9s %9s %9s\n' command "best ms" "median ms" "cpu ms"
for size in 256 1024; do
  read -r best median cpu <<< "$(measure "$size")"
  printf '%-28s %9.1f %9.1f %9.0f\n' "thumbnail informe --size $size" "$(echo "$best / 1000" | bc -l)" \
    "$(echo "$median / 1000" | bc -l)" "$cpu"
  if [ "$size" = 256 ]; then
    if [ "$best" -le 150000 ]; then echo "  best run within the 150 ms target"; else echo "  best run over the 150 ms target"; fi
  fi
done
