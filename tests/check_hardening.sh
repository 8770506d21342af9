#!/usr/bin/env bash
# Holds the program to hardening-check, asking for what this processor and
# this C library can give and nothing more:
# - control flow integrity (CET's IBT and SHSTK mark) on x86 where the C
#   library's start-up files carry the mark too: the linker marks a program
#   only when every object in it is marked, and Debian 12's are not;
# - branch protection (BTI and PAC) on arm64 alone, where newer
#   hardening-check versions ask for it on every processor.
#
#   tests/check_hardening.sh COMPILER PROGRAM
set -euo pipefail
compiler=${1:?usage: check_hardening.sh COMPILER PROGRAM}
program=${2:?usage: check_hardening.sh COMPILER PROGRAM}

options=()
usage=$(hardening-check --help 2>&1 || true)
knows() { grep -q -- "$1" <<<"$usage"; }
start_files_marked() {
  local file
  for file in Scrt1.o crti.o crtn.o; do
    readelf -n "$("$compiler" -print-file-name="$file")" 2>/dev/null | grep -q "x86 feature: IBT, SHSTK" || return 1
  done
}

case "$(uname -m)" in
  x86_64 | i?86)
    start_files_marked || options+=(--nocfprotection)
    if knows --nobranchprotection; then options+=(--nobranchprotection); fi ;;
  aarch64)
    options+=(--nocfprotection) ;;
  *)
    options+=(--nocfprotection)
    if knows --nobranchprotection; then options+=(--nobranchprotection); fi ;;
esac
echo "hardening-check ${options[*]} $program"
exec hardening-check "${options[@]}" "$program"
