#!/usr/bin/env bash
# Peak memory of capture_bench against hostile answers, served by
# bench/hostile_server.py on a loopback port, with farm-bench (alternating runs,
# medians):
#   - a page whose one asset is 1 GiB, against a page with a tiny asset: the
#     asset streams to disk, so the peaks should be alike;
#   - a 200 MiB page (capture only), against a tiny page: should stay under
#     about twice the page plus the base;
#   - a 120 MiB JSON list as a page (capture only), against a tiny page: refused
#     without being built, so it should stay near the page plus the base;
#   - the developer log's size for a 404 page with a 40 MiB body (one run);
#   - the time to fail on a server that accepts and never answers, and on
#     servers that drip one byte or line every 50 s in the header block, the
#     body, as endless 103 answers and in an asset (one run each, all at once:
#     the client's 60 s guard and its floor of 1 KiB in 60 s).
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
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true; fi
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
echo "== 120 MiB JSON list as a page, capture only (A) against a tiny page (B)"
farm-bench -n "$runs" --timeout 900 --vs "sh -c '$(script --capture-only "$base/small.html")'" -- \
  sh -c "$(script --capture-only "$base/json120m.html")"
echo "== developer log of a 404 page with a 40 MiB body"
rm -rf "$work/out"
"$bin/capture_bench" --capture-only "$base/404-40m.html" "$work/out" 2>"$work/log404" || true
echo "$(wc -c <"$work/log404") bytes, $(wc -l <"$work/log404") lines"
echo "== time to fail: a silent server and four drips (run at once)"
timers=()
for path in silent drip-head drip-body drip-103 drip-asset; do
  farm-bench -n 1 --warmup 0 --timeout 300 -- \
    sh -c "rm -rf $work/$path; exec $bin/capture_bench $base/$path.html $work/$path 2>/dev/null" \
    >"$work/$path.times" 2>&1 &
  timers+=($!)
done
wait "${timers[@]}" # not the server, which runs until the end
for path in silent drip-head drip-body drip-103 drip-asset; do
  echo "-- $path"
  grep -E "wall" "$work/$path.times" || cat "$work/$path.times"
done
