#!/usr/bin/env bash
# A long invoice book in the program's engine, today's page against a
# baseline commit's page: opening the invoice at the end of the list from its
# search hit, another filter while it stays open, and one key typed into a
# settings field, for books of 3,000 and 50,000 invoices.
#   bench/invoices/long-book.sh [BUILD] [BASELINE_REV] [REPS]   (defaults: build,
#   the commit before the list drew only the rows around an opened invoice, 5)
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
baseline="${2:-af779ed}"
reps="${3:-5}"
bench="$build/bench/invoices/invoice_actions_bench"
source "$repo/bench/serve-pages.sh"

echo "baseline: $baseline"
"$repo/tests/window/run-isolated.sh" "$bench" time "today=$today_origin$page" "baseline=$baseline_origin$page" \
  --sizes 3000,50000 --reps "$reps" --only 'open oldest from search,filter with oldest open,key in a settings field' 2>/dev/null
