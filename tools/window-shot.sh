#!/usr/bin/env bash
# Screenshot of the real dashboard window on a private X display, for looking
# at a view as a user sees it.
#
#   tools/window-shot.sh OUT.png [WIDTHxHEIGHT] [--seed FILE.json] [--hash '#route'] [--script 'async body']
#
# Size defaults to 1440x900 (use 960x600 for the minimum). --seed sets
# local-storage items (JSON object, key -> text or value; the state's key goes
# to the program's state file) and reloads the page;
# --hash picks the route; --script runs in the page last. /api/… and the
# backend's files come from the local HTTPS test server
# (tests/support/backend-files/). Set BUILD to use another build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$root/build}"
out="$1"; shift
size="1440x900"
if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+x[0-9]+$ ]]; then size="$1"; shift; fi
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
cmake --build "$build" --target window_shot >/dev/null
export QUORVA_SOURCE_DIR="$root"
exec "$root/tests/window/run-isolated.sh" "$build/tests/window/window_shot" "$out" "$size" "$@"
