#!/usr/bin/env bash
# Opens the bundled example in the viewer; with no display, converts it with vxg instead.
set -euo pipefail
BUILD_DIR=${1:-build}
EXAMPLE=examples/informe.vxg
if [ -x "$BUILD_DIR/bin/pelmora" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$BUILD_DIR/bin/pelmora" "$EXAMPLE"
fi
mkdir -p out
if "$BUILD_DIR/bin/vxg" --help 2>&1 | grep -q '^  vxg pdf'; then
  "$BUILD_DIR/bin/vxg" pdf "$EXAMPLE" out/informe.pdf
  echo "No display: the example was converted to $(pwd)/out/informe.pdf"
else
  "$BUILD_DIR/bin/vxg" info "$EXAMPLE" > out/informe.json
  echo "No display: the example's summary was written to $(pwd)/out/informe.json"
fi
