#!/usr/bin/env bash
# A large statement imported in the program's window, on a private display
# with fresh data folders.
#   bench/import/window.sh [BUILD] [ROWS] [INVOICES] [REPS]   (defaults: build 50000 50000 3)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
export QUORVA_SOURCE_DIR="$repo"
exec "$repo/tests/window/run-isolated.sh" "$build/bench/import/import_window_bench" \
  --rows "${2:-50000}" --invoices "${3:-50000}" --reps "${4:-3}"
