#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#
#   ./test.sh              the Release build, in build/
#   ./test.sh --sanitize   the same suite under AddressSanitizer (leaks
#                          included) and UndefinedBehaviorSanitizer, in
#                          build-sanitize/
#   ./test.sh --clang      the same suite built with clang, in build-clang/
#   ./test.sh --debian13   the Release suite on Debian 13, in a chroot made
#                          and kept by scripts/in_debian13.sh
#
# Afterwards nothing the suite started may still be running.
set -euo pipefail
cd "$(dirname "$0")"

case "${1:-}" in
  "") build=build; options=(-DCMAKE_BUILD_TYPE=Release) ;;
  --sanitize) build=build-sanitize; options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLMIRE_SANITIZE=ON) ;;
  --clang) build=build-clang; options=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++)
    pellmire_extra_packages=(clang) ;;
  --debian13) exec scripts/in_debian13.sh ./test.sh ;;
  *) echo "usage: ./test.sh [--sanitize | --clang | --debian13]" >&2; exit 2 ;;
esac

pellmire_package_set=test
source scripts/ensure_packages.sh

cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build"

# Every process of the run inherits this mark, which is how the check below
# finds whatever outlived it.
export PELLMIRE_TEST_RUN="$$.$(date +%s%N)"
status=0
ctest --test-dir "$build" --output-on-failure --parallel 2 || status=$?
env -u PELLMIRE_TEST_RUN scripts/nothing_left_running.sh "PELLMIRE_TEST_RUN=$PELLMIRE_TEST_RUN" || status=1
exit "$status"
