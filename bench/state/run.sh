#!/usr/bin/env bash
# Save and start-up with a large stored state in the program's window, the
# host's state file against local storage, on a private display with fresh
# data folders.   bench/state/run.sh [BUILD] [SAVES] [STARTS]   (defaults: build 15 7)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
export QUORVA_SOURCE_DIR="$repo"
exec "$repo/tests/window/run-isolated.sh" "$build/bench/state/state_store_bench" --saves "${2:-15}" --starts "${3:-7}"
