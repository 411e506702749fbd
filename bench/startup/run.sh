#!/usr/bin/env bash
# Start-up time and memory of quorva-app against a bare WebKitGTK window that
# shows the same page from the same compiled-in table (startup_floor), on a
# private X display. Each program runs RUNS times (after one unmeasured
# warm-up round), with fresh data and cache folders each time, taking turns.
#   first paint  the page's first frame on screen (paint_probe, from outside)
#   content      the dashboard once the page's welcome overlay has gone (its
#                own 2.9 s timer included)
#   memory       PSS of the UI process and all its children (web, network and
#                any GPU process), SETTLE seconds after the content shows
# The floor runs twice: hardware acceleration "never" (what the program uses)
# and "on demand".
# Each batch (one run of each program) notes the load average before it; on a
# busy machine (1-minute load above STARTUP_MAX_LOAD, default half the CPUs)
# the batch is refused and not counted, and tried again after a pause, up to
# three times RUNS attempts. With no batch taken on a quiet machine nothing is
# reported and the script fails.
# Usage: bench/startup/run.sh [BUILD_DIR] [RUNS] [SETTLE]   (defaults: build 40 3)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"

if [ "${1:-}" != "--inside" ]; then
  build="$(cd "${1:-$repo/build}" && pwd)"
  runs="${2:-40}"
  settle="${3:-3}"
  for f in "$build/src/quorva-app" "$build/bench/startup/startup_floor" "$build/bench/startup/paint_probe"; do
    [ -x "$f" ] || { echo "missing $f: build the targets quorva-app startup_floor paint_probe" >&2; exit 1; }
  done
  # A session bus of its own, as on a desktop: without one every process
  # would start its own bus through X11 autolaunch, which costs more than
  # what is measured here and varies a lot.
  exec "$repo/tests/window/run-isolated.sh" dbus-run-session -- "$0" --inside "$build" "$runs" "$settle"
fi
build="$2" runs="$3" settle="$4"
cpus=$(nproc)
max_load="${STARTUP_MAX_LOAD:-$(awk -v c="$cpus" 'BEGIN { m = c / 2; print (m < 1 ? 1 : m) }')}"
retry_pause="${STARTUP_RETRY_PAUSE:-15}"
probe="$build/bench/startup/paint_probe"
names=(program floor floor-on-demand)
commands=("$build/src/quorva-app"
          "$build/bench/startup/startup_floor --hardware-acceleration=never"
          "$build/bench/startup/startup_floor --hardware-acceleration=on-demand")
samples="$HOME/samples.tsv"
: >"$samples"

descendants() {
  local p
  for p in $(pgrep -P "$1" || true); do echo "$p"; descendants "$p"; done
}

pss_kib() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup" 2>/dev/null || echo 0; }

# Runs one program once; appends "name first_paint content pss_total pss_ui pss_web pss_net pss_other".
measure() {
  local name="$1" command="$2" round="$3" dir out pid kids p ui=0 web=0 net=0 other=0 comm kib
  dir="$HOME/run-$round-$name"
  mkdir -p "$dir/data" "$dir/cache" "$dir/config"
  out="$dir/probe.out"
  # shellcheck disable=SC2086  # the command carries its flag
  XDG_DATA_HOME="$dir/data" XDG_CACHE_HOME="$dir/cache" XDG_CONFIG_HOME="$dir/config" \
    "$probe" --timeout 30 -- $command >"$out" 2>"$dir/stderr" &
  local probe_pid=$!
  for _ in $(seq 700); do grep -q '^content_ms' "$out" && break; sleep 0.05; done
  pid=$(awk '{ print $4; exit }' "$out")
  sleep "$settle"
  ui=$(pss_kib "$pid")
  kids=$(descendants "$pid")
  for p in $kids; do
    comm=$(cat "/proc/$p/comm" 2>/dev/null || echo gone)
    kib=$(pss_kib "$p")
    case "$comm" in
      WebKitWebProces*) web=$((web + kib)) ;;
      WebKitNetworkPr*) net=$((net + kib)) ;;
      *) other=$((other + kib)) ;;
    esac
  done
  kill "$pid" 2>/dev/null || true
  wait "$probe_pid" 2>/dev/null || true
  for _ in $(seq 60); do
    local alive=""
    for p in $kids; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.05
  done
  for p in $kids; do kill -9 "$p" 2>/dev/null || true; done
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" \
    "$(awk '/^first_paint_ms/ { print $2 }' "$out")" "$(awk '/^content_ms/ { print $2 }' "$out")" \
    $((ui + web + net + other)) "$ui" "$web" "$net" "$other"
}

load1() { cut -d' ' -f1 /proc/loadavg; }
busy() { awk -v l="$1" -v m="$max_load" 'BEGIN { exit !(l > m) }'; }

printf 'name\tfirst_paint_ms\tcontent_ms\tpss_kib\tui\tweb\tnetwork\tother\tload_before\n'
accepted=0 refused=0 round=0
while [ "$accepted" -lt "$runs" ] && [ $((accepted + refused)) -lt $((3 * runs)) ]; do
  load=$(load1)
  if [ "$round" -gt 0 ] && busy "$load"; then
    refused=$((refused + 1))
    printf '(batch refused: load %s above %s; again in %ss)\n' "$load" "$max_load" "$retry_pause"
    sleep "$retry_pause"
    continue
  fi
  for k in 0 1 2; do
    # Turns rotate so that no program always runs right after the same one.
    i=$(((k + round) % 3))
    line="$(measure "${names[$i]}" "${commands[$i]}" "$round")"$'\t'"$load"
    if [ "$round" -eq 0 ]; then
      printf '%s\t(warm-up)\n' "$line"
    else
      printf '%s\n' "$line"
      printf '%s\n' "$line" >>"$samples"
    fi
  done
  [ "$round" -gt 0 ] && accepted=$((accepted + 1))
  round=$((round + 1))
done

if [ "$accepted" -eq 0 ]; then
  echo "no batch was taken on a quiet machine (load above $max_load before each of $refused attempts): nothing to report" >&2
  exit 1
fi
echo
echo "medians of $accepted runs (time in ms, memory PSS in MiB); $refused batches refused on a busy machine" \
  "(1-minute load above $max_load); load before the counted batches: $(awk -F'\t' '$1 == "program" { print $9 }' "$samples" |
  sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { print lo " to " hi }')"
[ "$accepted" -lt "$runs" ] && echo "fewer runs than the $runs asked for: the machine stayed busy"
awk -F'\t' -v names="${names[*]}" '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    if (n == 0) return "n/a"
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  { for (c = 2; c <= 8; c++) if ($c ~ /^[0-9.]+$/) v[$1, c] = v[$1, c] " " $c }
  END {
    split(names, n, " ")
    printf "%-16s %12s %12s %10s %8s %8s %8s %8s\n", "", "first paint", "content", "PSS total", "UI", "web", "network", "other"
    for (i = 1; i <= 3; i++) {
      for (c = 2; c <= 8; c++) m[i, c] = median(v[n[i], c])
      printf "%-16s %12.0f %12.0f %10.1f %8.1f %8.1f %8.1f %8.1f\n", n[i], m[i, 2], m[i, 3], m[i, 4] / 1024, m[i, 5] / 1024, m[i, 6] / 1024, m[i, 7] / 1024, m[i, 8] / 1024
    }
    printf "\nprogram / floor:            first paint %.2fx   content %.2fx   memory %.2fx   (targets: time <= 1.15x, memory <= 1.10x)\n", m[1, 2] / m[2, 2], m[1, 3] / m[2, 3], m[1, 4] / m[2, 4]
    printf "floor on demand / never:    first paint %.2fx   content %.2fx   memory %.2fx\n", m[3, 2] / m[2, 2], m[3, 3] / m[2, 3], m[3, 4] / m[2, 4]
  }' "$samples"
