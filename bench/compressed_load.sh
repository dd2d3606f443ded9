#!/usr/bin/env bash
# The whole load of a compressed document against `bzip2 -dc` of its body, on two cores and
# on one (the decoding threads then share it). Wall time, interleaved runs, medians; the
# load average is printed because the figures mean little on a busy machine.
set -euo pipefail
BUILD_DIR=${1:-build}
bin="$BUILD_DIR/bin/bench_document_load"
[ -x "$bin" ] || { echo "missing $bin"; exit 1; }
for cpus in 0,1 0; do
  echo "-- taskset -c $cpus"
  PELMORA_BENCH_COMPRESSED_ONLY=1 QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "$bin"
done
