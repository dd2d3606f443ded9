#!/usr/bin/env bash
# The real program on a real X server (Xvfb): starts pelmora on a copy of the example, waits
# for its window, turns a sheet with the keyboard, shows the help and full screen, closes with
# Ctrl+Q and expects a clean exit; then starts it again on the same file and expects the
# sheet where it was left; then prints it with /p and no printer, which must end on its own. Everything the program writes (settings, desktop files) goes to
# a temporary home.
# Usage: xvfb-end-to-end.sh PELMORA EXAMPLE   (EXAMPLE: a document of two sheets or more)
set -euo pipefail
PELMORA=$1 EXAMPLE=$2
for tool in xvfb-run xdotool; do
  command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed (scripts/install-deps.sh installs it)"; exit 77; }
done

# Seconds to wait for the window: a build with the sanitizers starts several times slower.
START_SECONDS=${PELMORA_E2E_START_SECONDS:-60}

WORK=$(mktemp -d)
# A failure says why (the inner script names the step) and shows what the program wrote.
finish() {
  local status=$?
  if [ "$status" -ne 0 ]; then
    echo "end-to-end run FAILED (status $status)"
    if [ -s "$WORK/stderr.txt" ]; then echo "pelmora's stderr:"; cat "$WORK/stderr.txt"; fi
  fi
  rm -rf "$WORK"
}
trap finish EXIT
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run" LC_ALL=C.UTF-8
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
DOC="$WORK/informe.vxg"
cp "$EXAMPLE" "$DOC"

run() {
  cat > "$WORK/inner.sh" <<'INNER'
set -euo pipefail
PELMORA=$1 DOC=$2 STEP=$3 START_SECONDS=$4
trap 'echo "$STEP start: failed at line $LINENO"' ERR
"$PELMORA" "$DOC" 2>> "$(dirname "$DOC")/stderr.txt" &
pid=$!
# The window appears, titled with the file and the sheet.
wid=$(timeout "$START_SECONDS" xdotool search --sync --name '^informe\.vxg - Página' | head -1) || true
if [ -z "$wid" ]; then
  if kill -0 "$pid" 2> /dev/null; then
    echo "$STEP start: no window after $START_SECONDS s"; kill "$pid"
  else
    wait "$pid" && status=0 || status=$?
    echo "$STEP start: pelmora ended (status $status) before showing its window"
  fi
  exit 1
fi
title() { xdotool getwindowname "$wid"; }
wait_title() {
  for _ in $(seq 100); do [[ "$(title)" == $1 ]] && return 0; sleep 0.1; done
  echo "$STEP start: title is '$(title)', expected '$1'"; return 1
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
if kill -0 "$pid" 2> /dev/null; then echo "$STEP start: still running 10 s after Ctrl+Q"; kill "$pid"; exit 1; fi
wait "$pid" && status=0 || status=$?
[ "$status" -eq 0 ] || { echo "$STEP start: pelmora exited with status $status after Ctrl+Q"; exit 1; }
INNER
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/inner.sh" "$PELMORA" "$DOC" "$1" "$START_SECONDS"
}

# Printing unattended under a real display: every problem goes to stderr (a message box
# would wait for ever for someone to answer it) and a file that did not print fails the run.
run_print() {
  cat > "$WORK/print.sh" <<'INNER'
set -uo pipefail
PELMORA=$1 DOC=$2 WORK=$3
CUPS_SERVER=/nonexistent/pelmora-test.sock timeout 60 "$PELMORA" /p "$DOC" "$WORK/falta.vxg" 2> "$WORK/print-err.txt"
status=$?
[ "$status" -ne 124 ] || { echo "print: still running after 60 s (waiting on a box?)"; exit 1; }
[ "$status" -eq 1 ] || { echo "print: status $status, expected 1"; cat "$WORK/print-err.txt"; exit 1; }
grep -q "No hay ninguna impresora instalada." "$WORK/print-err.txt" || { echo "print: no printer message"; exit 1; }
grep -q "No encuentro el fichero solicitado:" "$WORK/print-err.txt" || { echo "print: no missing-file message"; exit 1; }
INNER
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$WORK/print.sh" "$PELMORA" "$DOC" "$WORK"
}

run first
run second
run_print
if [ -s "$WORK/stderr.txt" ]; then echo "stderr:"; cat "$WORK/stderr.txt"; fi
echo "end-to-end run passed"
