#!/usr/bin/env bash
# The main loop's longest stall (ms) while a 64 MiB lh_fetch reply, a 48 MiB
# lh_fetch argument and a 60 MiB file drop pass through the shell, on a
# private X display with the local HTTPS test backend.
# Usage: bench/main_loop/run.sh [BUILD] [ROUNDS]   (defaults: build 5)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
rounds="${2:-5}"
export QUORVA_SOURCE_DIR="$root"
exec "$root/tests/window/run-isolated.sh" "$build/bench/main_loop/main_loop_stall" "$rounds"
