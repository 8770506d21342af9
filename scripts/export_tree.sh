#!/usr/bin/env bash
# Copies the project as its sources stand into DESTINATION: in a git work
# tree every file git tracks or would track (committed or not, ignored ones
# never), elsewhere (an export itself) every file but the build folders.
#
#   scripts/export_tree.sh DESTINATION
set -euo pipefail
destination=${1:?usage: scripts/export_tree.sh DESTINATION}
cd "$(dirname "$0")/.."
mkdir -p "$destination"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null --files-from=- -cf - | tar -xf - -C "$destination"
else
  tar --exclude='./build' --exclude='./build-*' --exclude='./.cache' -cf - . | tar -xf - -C "$destination"
fi
