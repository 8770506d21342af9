#!/usr/bin/env bash
# Installs the Debian packages a script needs, when any of them is missing.
# Sourced by run.sh (building and running), test.sh (and testing), fuzz/run.sh
# and the benchmark scripts. The caller may set:
#   pellmire_package_set=test     the test tools on top of the build set
#   pellmire_package_set=none     only the extra packages below
#   pellmire_extra_packages=(...) more, for its own tools
set -euo pipefail

# The names of a field of debian/control's paragraphs (Build-Depends,
# Recommends), without versions, architectures or alternatives beyond the
# first: the package's own lists are the one source of what building and
# running take.
pellmire_control_field() {
  awk -v field="$1" '
    /^[^ \t]/ { inside = (index($0, field ":") == 1); sub("^[^:]*:", "") }
    inside { print }
  ' "$(dirname "${BASH_SOURCE[0]}")/../debian/control" |
    tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/[[:space:]]//g' |
    grep -v -e '^$' -e '^\$' -e '^debhelper-compat$' || true
}

pellmire_packages=()
if [ "${pellmire_package_set:-}" != none ]; then
  # Building, with the compiler, ninja and the package's Build-Depends; and
  # running, with what it recommends (the certificate authorities and Qt's
  # translations, loaded at run time) and dbus-daemon for run.sh's own bus.
  mapfile -t pellmire_packages < <(pellmire_control_field Build-Depends; pellmire_control_field Recommends)
  pellmire_packages+=(build-essential ninja-build dbus-daemon)
fi
# The suite: Google Benchmark (the benchmarks build with the tests), an X
# server and its tools, the accessibility bus and its Python client, the
# validators of the installed files and hardening-check (devscripts), the
# source package's tools, and the real pages and engines the tests compare
# against.
if [ "${pellmire_package_set:-}" = test ]; then
  pellmire_packages+=(
    libbenchmark-dev
    xvfb xauth x11-utils
    at-spi2-core python3-pyatspi
    desktop-file-utils appstream devscripts
    python3 python3-doc
  )
fi

missing=()
for package in ${pellmire_packages[@]+"${pellmire_packages[@]}"} ${pellmire_extra_packages[@]+"${pellmire_extra_packages[@]}"}; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
# The scan is checked against node's regular expressions.
if [ "${pellmire_package_set:-}" = test ] && ! command -v node >/dev/null 2>&1 && ! command -v nodejs >/dev/null 2>&1; then
  missing+=(nodejs)
fi

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
