#!/usr/bin/env bash
# Runs every benchmark against one build and prints their reports one after
# the other. Usage: bench/run-all.sh [BUILD_DIR]   (default: build)
# The build must hold the benchmark targets (`make bench` builds everything first).
set -uo pipefail
repo="$(cd "$(dirname "$0")/.." && pwd)"
cd "$repo" || exit 1
build="$(cd "${1:-build}" && pwd)" || { echo "no build folder ${1:-build}" >&2; exit 1; }
failed=()

run() {
  local name="$1"
  shift
  echo "=== $name: $*"
  if ! "$@"; then failed+=("$name"); fi
  echo
}

run assets "$build/bench/assets/bench_assets"
run import node bench/import/run.js
run invoice-money node bench/invoices/money.js
run backup node bench/backup/run.js
run jobs node bench/jobs/run.js
run news node bench/news/run.js
run finanzen node bench/finanzen/run.js
if [ -x "$build/bench/invoices/invoice_actions_bench" ]; then
  run invoices bench/invoices/run.sh "$build"
  run invoices-long-book bench/invoices/long-book.sh "$build"
  run jobs-view bench/jobs/view.sh "$build"
fi
if [ -x "$build/bench/proxy/proxy_base64_bench" ]; then
  run proxy-base64 "$build/bench/proxy/proxy_base64_bench"
  run proxy-end-to-end env QUORVA_SOURCE_DIR="$repo" "$build/bench/proxy/proxy_end_to_end_bench"
fi
run startup bench/startup/run.sh "$build"
if [ -x "$build/bench/import/import_window_bench" ]; then run import-window bench/import/window.sh "$build"; fi
run main-loop bench/main_loop/run.sh "$build"
run idle bench/idle/run.sh "$build"

if [ ${#failed[@]} -gt 0 ]; then
  echo "failed: ${failed[*]}" >&2
  exit 1
fi
