#!/usr/bin/env bash
# The shipped program from outside: it ignores its arguments, opens window
# `main`, ends with 0 when the window is closed, and reports start-up failures
# on standard error. Usage: program_test.sh PATH/TO/quorva-app
set -uo pipefail
app="$1"
failures=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAILED - $1"; failures=$((failures + 1)); fi; }

# Arguments of any kind are ignored.
"$app" --help -x "some file.txt" 2>"$HOME/app.err" &
pid=$!
wid=""
for _ in $(seq 200); do
  wid=$(xdotool search --onlyvisible --name '^Quorva Dashboard$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  sleep 0.1
done
check "the window opens" '[ -n "$wid" ]'
check "the window is maximized" 'xprop -id "$wid" _NET_WM_STATE | grep -q MAXIMIZED_HORZ'
check "the window cannot be made smaller than 960 x 600" 'xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: 960 by 600"'
sleep 2  # let the page load before closing

# Closing the window the way a user does (the window manager asks it to close).
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 2>/dev/null
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then kill -9 "$pid"; fi
wait "$pid"; code=$?
check "closing the window ends the process with 0 (got $code)" '[ "$code" -eq 0 ]'

# Without a display the shell cannot be built: the report reaches standard error and the process aborts.
env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>"$HOME/fail.err"; code=$?
check "a start-up failure aborts (got $code)" '[ "$code" -eq 134 ]'
check "a start-up failure names the program" 'grep -q "Quorva App konnte nicht gestartet werden: " "$HOME/fail.err"'

[ "$failures" -eq 0 ] || { cat "$HOME/app.err" >&2; exit 1; }
