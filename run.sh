#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts Pellmire.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/ensure_packages.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build --target pellmire
# On a desktop the application joins the session's D-Bus bus. Without one (a
# bare X server, a remote display) it gets a bus of its own that ends with it:
# otherwise libdbus would start a bus daemon that outlives the application.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/bus" ]; then
  exec dbus-run-session -- ./build/bin/pellmire
fi
exec ./build/bin/pellmire
