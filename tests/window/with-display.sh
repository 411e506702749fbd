#!/usr/bin/env bash
# Runs a command on a private X display (Xvfb) with a small window manager,
# which maximizing needs. Usage: with-display.sh COMMAND [ARGS...]
set -euo pipefail

# Xvfb picks the first free display itself (its lock file is made atomically)
# and writes the number to fd 3: tests started at the same time never share one.
numfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$numfile" >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() { [ -n "$wm" ] && kill "$wm" 2>/dev/null; kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -f "$numfile"; true; }
trap cleanup EXIT
for _ in $(seq 200); do [ -s "$numfile" ] && break; kill -0 "$xvfb" 2>/dev/null || break; sleep 0.05; done
[ -s "$numfile" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$numfile")"
export DISPLAY="$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done

openbox --sm-disable >/dev/null 2>&1 &
wm=$!
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.05; done

export XDG_DATA_DIRS="${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export NO_AT_BRIDGE=1
"$@"
