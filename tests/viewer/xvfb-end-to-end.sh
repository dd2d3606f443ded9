#!/usr/bin/env bash
# The real program on a real X server (Xvfb): starts pelmora on a copy of the example, waits
# for its window, turns a sheet with the keyboard, shows the help and full screen, closes with
# Ctrl+Q and expects a clean exit; then starts it again on the same file and expects the
# sheet where it was left. Everything the program writes (settings, desktop files) goes to
# a temporary home.
# Usage: xvfb-end-to-end.sh PELMORA EXAMPLE   (EXAMPLE: a document of two sheets or more)
set -euo pipefail
PELMORA=$1 EXAMPLE=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run" LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
DOC="$WORK/informe.vxg"
cp "$EXAMPLE" "$DOC"

run() {
  cat > "$WORK/inner.sh" <<'INNER'
set -euo pipefail
PELMORA=$1 DOC=$2 STEP=$3
"$PELMORA" "$DOC" 2> "$(dirname "$DOC")/stderr.txt" &
pid=$!
# The window appears, titled with the file and the sheet.
wid=$(timeout 20 xdotool search --sync --name '^informe\.vxg - Página' | head -1)
[ -n "$wid" ] || { echo "no window"; kill "$pid"; exit 1; }
title() { xdotool getwindowname "$wid"; }
wait_title() {
  for _ in $(seq 100); do [[ "$(title)" == $1 ]] && return 0; sleep 0.1; done
  echo "title is '$(title)', expected '$1'"; return 1
}
xdotool windowfocus --sync "$wid" 2> /dev/null || true
if [ "$STEP" = first ]; then
  wait_title 'informe.vxg - Página 1 de *'
  xdotool key --clearmodifiers Next
  wait_title 'informe.vxg - Página 2 de *'
  # Help overlay on and off, full screen on and off: the window keeps answering.
  xdotool key F1 Escape F11 F11
else
  # The second start reopens the sheet where the first one was closed.
  wait_title 'informe.vxg - Página 2 de *'
fi
xdotool key ctrl+q
for _ in $(seq 100); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2> /dev/null; then echo "still running after Ctrl+Q"; kill "$pid"; exit 1; fi
wait "$pid"
INNER
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/inner.sh" "$PELMORA" "$DOC" "$1"
}

run first
run second
if [ -s "$WORK/stderr.txt" ]; then echo "stderr:"; cat "$WORK/stderr.txt"; fi
echo "end-to-end run passed"
