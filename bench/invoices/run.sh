#!/usr/bin/env bash
# Invoice actions with today's page against a baseline commit's page, in the
# program's engine on a private X display.
#   bench/invoices/run.sh [BUILD] [BASELINE_REV] [REPS]   (defaults: build, the
#   commit before the invoice view was made to scale, 7)
# Prints the median time of each action for books of about 0, 2,000 and 5,000
# invoices, then the total memory after 500 actions against a fresh start
# holding the same invoices (idle, and after a garbage collection).
set -euo pipefail
repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build}" && pwd)"
baseline="${2:-6192e95}"
reps="${3:-7}"
bench="$build/bench/invoices/invoice_actions_bench"
source "$repo/bench/serve-pages.sh"
isolated="$repo/tests/window/run-isolated.sh"

echo "baseline: $baseline"
"$isolated" "$bench" time "today=$today_origin$page" "baseline=$baseline_origin$page" --reps "$reps" 2>/dev/null

# The memory part waits until the engine has collected its garbage. With the
# engine's default generational collector the full collection it asks for may
# never come while the page is idle; with it off every collection is a full one.
export JSC_useGenerationalGC=false

# One memory reading (its six numbers); when the benchmark fails, what it said
# and a stop, never a silent end.
memory() {
  local numbers
  if ! numbers=$("$isolated" "$bench" memory "$@" 2>"$work/memory.err"); then
    echo "the memory benchmark stopped (memory $*):" >&2
    grep -v ' PSS ' "$work/memory.err" | tail -n 5 >&2
    exit 1
  fi
  echo "$numbers"
}

echo
echo "memory (KiB of the engine's processes): after 500 actions on 500 invoices / fresh start with the same invoices,"
echo "once the page has been idle for a while, then again after a garbage collection"
echo "(PSS shares libraries with every other process that maps them; the private part counts library pages no other process touches, so it too moves with what else runs; the private dirty part does not)"
for name in today baseline; do
  origin=$today_origin; [ "$name" = baseline ] && origin=$baseline_origin
  after=$(memory "$origin$page" --invoices 500 --actions 500 --state-out "$work/$name.json")
  fresh=$(memory "$origin$page" --state-in "$work/$name.json")
  awk -v n="$name" -v a="$after" -v f="$fresh" 'BEGIN {
    split(a, x, " "); split(f, y, " ")
    for (o = 0; o <= 3; o += 3)
      printf "%-9s %-9s PSS %8d / %8d (%+.1f %%)   private %8d / %8d (%+.1f %%)   private dirty %8d / %8d (%+.1f %%)\n", n, o ? "collected" : "idle",
        x[o+1], y[o+1], (x[o+1] - y[o+1]) * 100 / y[o+1], x[o+2], y[o+2], (x[o+2] - y[o+2]) * 100 / y[o+2], x[o+3], y[o+3], (x[o+3] - y[o+3]) * 100 / y[o+3]
  }'
done
