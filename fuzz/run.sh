#!/usr/bin/env bash
# Builds the fuzz harnesses with clang and runs each one for SECONDS (default
# 20), starting from its seeds in fuzz/corpus/<harness>/. Exits non-zero when
# any harness finds an input that crashes it, breaks a property, leaks, hangs
# or takes too much memory; the input is kept in build-fuzz/findings/.
#
#   fuzz/run.sh [SECONDS]
#   fuzz/run.sh SECONDS HARNESS...      only these (fuzz_page_scan ...)
#
# To replay a finding: build-fuzz/bin/<harness> build-fuzz/findings/<harness>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
pellmire_extra_packages=(clang libclang-rt-dev)
source scripts/ensure_packages.sh

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz

if (($#)); then
  harnesses=("$@")
else
  harnesses=()
  for harness in fuzz/fuzz_*.cpp; do harnesses+=("$(basename "$harness" .cpp)"); done
fi

# Sanitizer reports must end the run, with whole stacks.
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for harness in "${harnesses[@]}"; do
  corpus=build-fuzz/corpus/$harness   # what the run learns; the seeds stay as they are
  findings=build-fuzz/findings/$harness
  log=build-fuzz/logs/$harness.log
  mkdir -p "$corpus" "$findings" "$(dirname "$log")"
  seeds=()
  if [ -d "fuzz/corpus/$harness" ]; then seeds=("fuzz/corpus/$harness"); fi
  status=0
  "build-fuzz/bin/$harness" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" ${seeds[@]+"${seeds[@]}"} >"$log" 2>&1 || status=$?
  done_line=$(grep -E '^Done [0-9]+ runs in' "$log" | tail -n 1 || true)
  if ((status == 0)) && [ -n "$done_line" ]; then
    printf '%-24s %s\n' "$harness" "$done_line"
  else
    printf '%-24s FAILED (exit %d); the last lines of %s:\n' "$harness" "$status" "$log"
    tail -n 40 "$log" | sed 's/^/    /'
    failed+=("$harness")
  fi
done

if ((${#failed[@]})); then
  echo "Findings in: ${failed[*]} (inputs in build-fuzz/findings/)"
  exit 1
fi
