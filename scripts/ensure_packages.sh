#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# when any of them is missing. Sourced by run.sh, test.sh and fuzz/run.sh; a
# script that needs more sets pellmire_extra_packages before sourcing it.
set -euo pipefail

pellmire_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n qcoro-qt6-dev
  libcurl4-openssl-dev libre2-dev nlohmann-json3-dev libbenchmark-dev
  fonts-quicksand fonts-material-design-icons-iconfont
  xvfb xauth dbus-daemon
  nginx-light wget curl bc time python3 python3-doc
)

missing=()
for package in "${pellmire_packages[@]}" ${pellmire_extra_packages[@]+"${pellmire_extra_packages[@]}"}; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# The scan is checked against node's regular expressions.
if ! command -v node >/dev/null 2>&1 && ! command -v nodejs >/dev/null 2>&1; then
  missing+=(nodejs)
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
