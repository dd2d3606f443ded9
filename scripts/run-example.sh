#!/usr/bin/env bash
# Opens the bundled examples in the viewer (the first in the window, the second in a new
# instance); with no display, converts each with vxg instead. informe.vxg is a stored
# report; resultados.vxg draws its results table and chart with a calculator when it opens.
set -euo pipefail
BUILD_DIR=${1:-build}
EXAMPLES=(examples/informe.vxg examples/resultados.vxg)
if [ -x "$BUILD_DIR/bin/pelmora" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$BUILD_DIR/bin/pelmora" "${EXAMPLES[@]}"
fi
mkdir -p out
for example in "${EXAMPLES[@]}"; do
  name=$(basename "$example" .vxg)
  if "$BUILD_DIR/bin/vxg" --help 2>&1 | grep -q '^  vxg pdf'; then
    "$BUILD_DIR/bin/vxg" pdf "$example" "out/$name.pdf"
    echo "No display: $example was converted to $(pwd)/out/$name.pdf"
  else
    "$BUILD_DIR/bin/vxg" info "$example" > "out/$name.json"
    echo "No display: the summary of $example was written to $(pwd)/out/$name.json"
  fi
done
