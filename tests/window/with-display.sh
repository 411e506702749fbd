#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a small window manager,
# which maximizing needs. Usage: with-display.sh COMMAND [ARGS...]
set -euo pipefail

# Xvfb picks a free display itself and names it once it takes connections:
# window tests that start side by side never share (or lose) a display.
ready="$(mktemp)"
Xvfb -displayfd 9 -screen 0 1920x1080x24 -nolisten tcp 9>"$ready" >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$ready"
}
trap cleanup EXIT
for _ in $(seq 600); do [ -s "$ready" ] && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.1; done
number="$(tr -dc '0-9' <"$ready")"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$number"

# Many window managers starting at once now and then lose one: start it
# again until it has claimed the display, and give up loudly, never run
# without it (the window could then never be maximized or restored).
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
for attempt in 1 2 3; do
  openbox --sm-disable >/dev/null 2>&1 &
  wm=$!
  for _ in $(seq 200); do wm_ready && break; kill -0 "$wm" 2>/dev/null || break; sleep 0.1; done
  wm_ready && break
  kill "$wm" 2>/dev/null || true
  wm=""
done
wm_ready || { echo "the window manager did not start on $DISPLAY" >&2; exit 1; }

export XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export NO_AT_BRIDGE=1
"$@"
