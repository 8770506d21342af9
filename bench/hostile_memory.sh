#!/usr/bin/env bash
# Peak memory of capture_bench against hostile answers, served by
# bench/hostile_server.py on a loopback port, with farm-bench (alternating runs,
# medians):
#   - a page whose one asset is 1 GiB, against a page with a tiny asset: the
#     asset streams to disk, so the peaks should be alike;
#   - a 200 MiB page (capture only), against a tiny page: should stay under
#     about twice the page plus the base;
#   - the time to fail on a server that accepts and never answers (one run:
#     the client's 60 s guard).
# RUNS in the environment sets the number of runs (default 3).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${PELLMIRE_BIN:-$here/build/bin}
runs=${RUNS:-3}
command -v farm-bench >/dev/null || { echo "farm-bench is missing" >&2; exit 2; }
[ -x "$bin/capture_bench" ] || { echo "build capture_bench first" >&2; exit 2; }

work=$(mktemp -d)
server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

python3 "$here/bench/hostile_server.py" > "$work/port" &
server_pid=$!
for _ in $(seq 50); do [ -s "$work/port" ] && break; sleep 0.1; done
base="http://127.0.0.1:$(cat "$work/port")"

# Each run writes into a fresh folder (removed first), its log thrown away.
script() { echo "rm -rf $work/out; exec $bin/capture_bench $* $work/out 2>/dev/null"; }

echo "== 1 GiB asset (A) against a tiny asset (B)"
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$(script "$base/small.html")'" -- \
  sh -c "$(script "$base/asset.html")"
echo "== 200 MiB page, capture only (A) against a tiny page (B)"
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$(script --capture-only "$base/small.html")'" -- \
  sh -c "$(script --capture-only "$base/page200m.html")"
echo "== silent server: time to fail"
farm-bench -n 1 --warmup 0 --timeout 200 -- sh -c "$(script "$base/silent.html")" || true
