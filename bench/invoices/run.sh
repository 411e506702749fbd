#!/usr/bin/env bash
# Invoice actions with today's page against a baseline commit's page, in the
# program's engine on a private X display.
#   bench/invoices/run.sh [BUILD] [BASELINE_REV] [REPS]   (defaults: build, the
#   commit before the invoice view was made to scale, 7)
# Prints the median time of each action for books of about 0, 2,000 and 5,000
# invoices, then the total memory after 500 actions against a fresh start
# holding the same invoices.
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
baseline="${2:-6192e95}"
reps="${3:-7}"
bench="$build/bench/invoices/invoice_actions_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null; true' EXIT

mkdir -p "$work/baseline"
git -C "$repo" archive "$baseline" dist | tar -x -C "$work/baseline"
coproc SERVE { NODE_PATH="$repo/node_modules" node "$repo/bench/invoices/serve.js" "$repo/dist" "$work/baseline/dist"; }
server=$SERVE_PID
read -r today_origin baseline_origin <&"${SERVE[0]}"
page=/quorva-dashboard/index.html
isolated="$repo/tests/window/run-isolated.sh"

echo "baseline: $baseline"
"$isolated" "$bench" time "today=$today_origin$page" "baseline=$baseline_origin$page" --reps "$reps" 2>/dev/null

echo
echo "memory (PSS of the engine's processes, KiB): after 500 actions on 500 invoices / fresh start with the same invoices"
for name in today baseline; do
  origin=$today_origin; [ "$name" = baseline ] && origin=$baseline_origin
  after=$("$isolated" "$bench" memory "$origin$page" --invoices 500 --actions 500 --state-out "$work/$name.json" 2>/dev/null)
  fresh=$("$isolated" "$bench" memory "$origin$page" --state-in "$work/$name.json" 2>/dev/null)
  awk -v n="$name" -v a="$after" -v f="$fresh" 'BEGIN { printf "%-9s %8d / %8d  (%+.1f %%)\n", n, a, f, (a - f) * 100 / f }'
done
