#!/usr/bin/env bash
# CPU of the program's processes while the window sits untouched, per view:
# focused, behind another window and minimised, on a private X display.
#   bench/idle/run.sh [BUILD] [SECONDS] [VIEWS] [--scrolled 1]   (defaults: build, 10, every sidebar view and the settings)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
seconds="${2:-10}"
args=(--seconds "$seconds")
[ -n "${3:-}" ] && args+=(--views "$3")
args+=("${@:4}")
cmake --build "$build" --target idle_cpu_bench >/dev/null
export QUORVA_SOURCE_DIR="$repo"
exec "$repo/tests/window/run-isolated.sh" "$build/bench/idle/idle_cpu_bench" "${args[@]}"
