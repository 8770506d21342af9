#!/usr/bin/env bash
# Renders the window icon's PNG files (packaging/icons/<size>.png) from the
# SVG icon installed for menus and launchers, so the two stay the same
# picture. Run it after changing the SVG and commit what it writes.
#
#   scripts/render_window_icons.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
pellmire_extra_packages=(librsvg2-bin)
source "$here/ensure_packages.sh"

id=$(sed -n 's/^set(PELLMIRE_APP_ID "\([^"]*\)").*/\1/p' "$root/CMakeLists.txt")
[ -n "$id" ] || { echo "no PELLMIRE_APP_ID in CMakeLists.txt" >&2; exit 1; }
svg=$root/packaging/$id.svg
icons=$root/packaging/icons

mkdir -p "$icons"
# MyApp::windowIconSizes(), the files src/CMakeLists.txt compiles in.
for size in 16 32 64 128; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$icons/$size.png" "$svg"
done
