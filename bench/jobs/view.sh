#!/usr/bin/env bash
# The jobs view's filter clicks with today's page against a baseline commit's
# page, in the program's engine (WebKitGTK on a private X display) and in
# Chromium, for lists of 10, 1,000 and 5,000 jobs.
#   bench/jobs/view.sh [BUILD] [BASELINE_REV] [REPS]   (defaults: build, the
#   commit before the jobs view drew its cards as they are scrolled to, 15)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
baseline="${2:-343762c}"
reps="${3:-15}"
source "$repo/bench/serve-pages.sh"

echo "baseline: $baseline"
echo "WebKitGTK: median ms per click (reps $reps); in brackets: times the smallest list"
"$repo/tests/window/run-isolated.sh" "$build/bench/invoices/invoice_actions_bench" time --script "$repo/bench/jobs/view-actions.js" \
  --sizes 10,1000,5000 --reps "$reps" "today=$today_origin$page" "baseline=$baseline_origin$page" 2>/dev/null | tail -n +2
echo
NODE_PATH="$repo/node_modules" node "$repo/bench/jobs/view.js" "today=$today_origin$page" "baseline=$baseline_origin$page" --reps "$reps"
