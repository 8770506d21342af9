#!/usr/bin/env bash
# Start-up of the application (to its first frame on screen) against a bare
# Qt window of the same size: median wall time and peak memory of each, and
# the two ratios. Runs on one X server and one D-Bus session bus of its own
# (both end with it), the two alternating.
#   bench/startup_vs_bare_window.sh [runs]      (default 10)
# PELLMIRE_BIN: folder with startup_bench and bare_window (default build/bin).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=${PELLMIRE_BIN:-$here/../build/bin}
runs=${1:-10}

if [ -z "${PELLMIRE_BENCH_DISPLAY:-}" ]; then
  pellmire_extra_packages=(xvfb xauth dbus-daemon time)
  source "$here/../scripts/ensure_packages.sh"
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x1024x24" \
    env PELLMIRE_BENCH_DISPLAY=1 PELLMIRE_BIN="$bin" "$0" "$runs"
fi

for program in startup_bench bare_window; do
  [ -x "$bin/$program" ] || { echo "missing $bin/$program: build the bench targets" >&2; exit 1; }
done

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One run: appends "milliseconds kilobytes" to the program's results.
measure() {
  local program=$1 start end
  start=$(date +%s%N)
  /usr/bin/time -f "%e %M" -o "$scratch/time" "$bin/$program" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000000 )) $(awk '{print $2}' "$scratch/time")" >> "$scratch/$program"
}

median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# One unmeasured run each, so that both start from a warm disk cache.
measure bare_window; measure startup_bench; rm -f "$scratch/bare_window" "$scratch/startup_bench"
for ((i = 0; i < runs; i++)); do
  measure bare_window
  measure startup_bench
done

bare_ms=$(awk '{print $1}' "$scratch/bare_window" | median)
bare_kb=$(awk '{print $2}' "$scratch/bare_window" | median)
app_ms=$(awk '{print $1}' "$scratch/startup_bench" | median)
app_kb=$(awk '{print $2}' "$scratch/startup_bench" | median)

printf '%-14s %10s %12s\n' "" "time (ms)" "memory (KB)"
printf '%-14s %10s %12s\n' "bare window" "$bare_ms" "$bare_kb"
printf '%-14s %10s %12s\n' "pellmire" "$app_ms" "$app_kb"
awk -v t="$app_ms" -v bt="$bare_ms" -v m="$app_kb" -v bm="$bare_kb" \
  'BEGIN {printf "ratio: time %.2fx (goal <= 1.2x), memory %.2fx (goal <= 1.2x)\n", t / bt, m / bm}'
