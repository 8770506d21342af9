#!/usr/bin/env bash
# Writes debian/changelog from CHANGELOG.md, signed by debian/control's
# maintainer; with --check, only tells whether it is up to date.
#
#   packaging/debian_changelog.sh [--check]
set -euo pipefail
cd "$(dirname "$0")/.."

maintainer=$(sed -n 's/^Maintainer: *//p' debian/control)
changelog=$(awk -f packaging/changelog.awk -v format=debian -v maintainer="$maintainer" CHANGELOG.md)

case "${1:-}" in
  "") printf '%s\n' "$changelog" >debian/changelog ;;
  --check)
    if ! diff -u debian/changelog - <<<"$changelog"; then
      echo "debian/changelog is not CHANGELOG.md's: run packaging/debian_changelog.sh" >&2
      exit 1
    fi ;;
  *) echo "usage: packaging/debian_changelog.sh [--check]" >&2; exit 2 ;;
esac
