#!/usr/bin/env bash
# The shipped program from outside: it ignores its arguments, opens window
# `main`, ends with 0 when the window is closed, and reports start-up failures
# on standard error. Usage: program_test.sh PATH/TO/quorva-app
set -uo pipefail
app="$1"
failures=0
check() { if eval "$2"; then echo "ok - $1"; else echo "FAILED - $1"; failures=$((failures + 1)); fi; }

# Waits up to a minute for a condition (a shell command); generous, so a
# machine under load is slow, never wrong.
wait_for() { for _ in $(seq 600); do eval "$1" && return 0; sleep 0.1; done; return 1; }

# Arguments of any kind are ignored.
"$app" --help -x "some file.txt" 2>"$HOME/app.err" &
pid=$!
wid=""
wait_for 'wid=$(xdotool search --onlyvisible --name "^Quorva Dashboard\$" 2>/dev/null | head -n 1); [ -n "$wid" ]'
check "the window opens" '[ -n "$wid" ]'
check "the window is maximized" 'wait_for "xprop -id $wid _NET_WM_STATE | grep -q MAXIMIZED_HORZ"'
check "the window cannot be made smaller than 960 x 600" 'xprop -id "$wid" WM_NORMAL_HINTS | grep -q "minimum size: 960 by 600"'

# A second start (a double click on the launcher while the dashboard runs)
# opens no second dashboard: it brings the running window to the front and ends.
hidden() { xprop -id "$wid" _NET_WM_STATE | grep -q _NET_WM_STATE_HIDDEN; }
xdotool windowminimize "$wid"
check "the window can be minimized" 'wait_for hidden'
"$app" 2>"$HOME/second.err" &
second=$!
# Ended: gone, or a zombie waiting to be reaped.
ended() { ! kill -0 "$1" 2>/dev/null || [ "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" = Z ]; }
wait_for 'ended $second' || kill -9 "$second"
wait "$second"; code=$?
check "a second start ends with 0 (got $code)" '[ "$code" -eq 0 ]'
check "a second start brings the running window to the front" 'wait_for "! hidden"'
check "a second start opens no window of its own" '[ "$(xdotool search --onlyvisible --name "^Quorva Dashboard\$" | wc -l)" -eq 1 ]'
check "the first program still runs" 'kill -0 "$pid"'

# Closing the window the way a user does (the window manager asks it to
# close). A key press can be lost while the window manager is still busy
# with the new window, so it is sent again until the process has gone.
closed() { ! kill -0 "$pid" 2>/dev/null; }
for _ in $(seq 12); do
  xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 2>/dev/null
  for _ in $(seq 50); do closed && break; sleep 0.1; done
  closed && break
done
if ! closed; then kill -9 "$pid"; fi
wait "$pid"; code=$?
check "closing the window ends the process with 0 (got $code)" '[ "$code" -eq 0 ]'
check "closing prints no GTK or GLib warnings" '! grep -E "CRITICAL|WARNING" "$HOME/app.err" | grep -v -E "a11y bus|D-Bus system bus"'

# Without a display the shell cannot be built: the report reaches standard error and the process aborts.
env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>"$HOME/fail.err"; code=$?
check "a start-up failure aborts (got $code)" '[ "$code" -eq 134 ]'
check "a start-up failure names the program" 'grep -q "Quorva App konnte nicht gestartet werden: " "$HOME/fail.err"'

[ "$failures" -eq 0 ] || { cat "$HOME/app.err" >&2; exit 1; }
