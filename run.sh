#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts Pellmire.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target pellmire
exec ./build/bin/pellmire
