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

# A dashboard whose page has stopped answering (its web process stopped
# here) is closed: the window goes once the page has not answered for 5 s,
# while the process still ends. A start in that time opens the dashboard as
# soon as the closed one has ended, never beside it.
"$app" 2>"$HOME/hung.err" &
old=$!
wid=""
wait_for 'wid=$(xdotool search --onlyvisible --name "^Quorva Dashboard\$" 2>/dev/null | head -n 1); [ -n "$wid" ]'
web=""
wait_for 'web=$(pgrep -P "$old" WebKitWebProces | head -n 1); [ -n "$web" ]'
check "the dashboard opens again, with its web process" '[ -n "$wid" ] && [ -n "$web" ]'
kill -STOP "$web"
shown() { xdotool search --onlyvisible --name "^Quorva Dashboard\$" >/dev/null 2>&1; }
for _ in $(seq 12); do
  wid=$(xdotool search --all --onlyvisible --pid "$old" --name "^Quorva Dashboard\$" 2>/dev/null | head -n 1)
  [ -n "$wid" ] && xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 2>/dev/null
  for _ in $(seq 100); do shown || break; sleep 0.1; done
  shown || break
done
check "the window of the hung page goes" '! shown'
check "the closed dashboard is still ending" '! ended "$old"'
gone_at=$(date +%s%N)
"$app" 2>"$HOME/again.err" &
again=$!
old_ended_first=""
wait_for 'shown && { ended "$old" && old_ended_first=yes; true; }'
shown_at=$(date +%s%N)
check "a start while it ends opens the dashboard" 'shown && ! ended "$again"'
check "the new window opens only once the closed dashboard has ended" '[ "$old_ended_first" = yes ]'
echo "# the new window came $(( (shown_at - gone_at) / 1000000 )) ms after the old one went"
wait "$old"; code=$?
check "the closed dashboard ended with 0 (got $code)" '[ "$code" -eq 0 ]'
kill -9 "$web" 2>/dev/null
for _ in $(seq 12); do
  # Looked up each time: the id of a window that was just mapped can be gone a moment later.
  wid=$(xdotool search --all --onlyvisible --pid "$again" --name "^Quorva Dashboard\$" 2>/dev/null | head -n 1)
  [ -n "$wid" ] && xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 2>/dev/null
  for _ in $(seq 50); do ended "$again" && break; sleep 0.1; done
  ended "$again" && break
done
ended "$again" || kill -9 "$again"
wait "$again"; code=$?
check "the dashboard started while the other ended closes with 0 (got $code)" '[ "$code" -eq 0 ]'
check "closing a hung page prints no GTK or GLib warnings" '! grep -E "CRITICAL|WARNING" "$HOME/hung.err" | grep -v -E "a11y bus|D-Bus system bus"'

# Without a display the shell cannot be built: the report reaches standard error and the process aborts.
env -u DISPLAY -u WAYLAND_DISPLAY "$app" 2>"$HOME/fail.err"; code=$?
check "a start-up failure aborts (got $code)" '[ "$code" -eq 134 ]'
check "a start-up failure names the program" 'grep -q "Quorva App konnte nicht gestartet werden: " "$HOME/fail.err"'

[ "$failures" -eq 0 ] || { cat "$HOME/app.err" "$HOME/hung.err" "$HOME/again.err" >&2; exit 1; }
