# Sourced by the page benchmarks: serves today's dist/ and a baseline commit's
# dist/ on two local origins and ends the server on exit.
# Needs: repo, baseline. Sets: work, today_origin, baseline_origin, page.
work="$(mktemp -d)"
trap 'rm -rf "$work"; [ -n "${server:-}" ] && kill "$server" 2>/dev/null; true' EXIT

mkdir -p "$work/baseline"
git -C "$repo" archive "$baseline" dist | tar -x -C "$work/baseline"
coproc SERVE { NODE_PATH="$repo/node_modules" node "$repo/bench/invoices/serve.js" "$repo/dist" "$work/baseline/dist"; }
server=$SERVE_PID
read -r today_origin baseline_origin <&"${SERVE[0]}"
page=/quorva-dashboard/index.html
