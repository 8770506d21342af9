#!/usr/bin/env bash
# Builds the source package and the binary package from a clean export of
# this working tree, as a distribution builds them (dpkg-buildpackage, with
# dpkg-buildflags' flags), then holds both to lintian: any error or warning
# fails. The packages land in OUTPUT (default build-deb/); a binary package
# fits the Debian release it was built on.
#
#   packaging/build_debian_package.sh [OUTPUT]
#
# On Debian 13 from a Debian 12 machine:
#   scripts/in_debian13.sh packaging/build_debian_package.sh
# which leaves them in the chroot's /root/pellmire/build-deb/.
set -euo pipefail
cd "$(dirname "$0")/.."
output=$(realpath -m "${1:-build-deb}")

pellmire_package_set=none
pellmire_extra_packages=(dpkg-dev debhelper lintian build-essential)
source scripts/ensure_packages.sh
# What debian/control asks to build with.
missing=$(dpkg-checkbuilddeps 2>&1 | sed -n 's/.*Unmet build dependencies: //p' | sed 's/([^)]*)//g')
if [ -n "$missing" ]; then
  pellmire_extra_packages=($missing)
  source scripts/ensure_packages.sh
fi

version=$(dpkg-parsechangelog -S Version)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/pellmire-$version
scripts/export_tree.sh "$tree"

(cd "$tree" && dpkg-buildpackage -us -uc)

mkdir -p "$output"
find "$work" -maxdepth 1 -type f -exec cp -t "$output" {} +
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
echo "lintian on the source and binary packages:"
lintian --fail-on error,warning --display-info "$output/pellmire_${version}.dsc" \
  "$output/pellmire_${version}_${arch}.deb"
echo "Built, and clean under lintian: $(cd "$output" && ls pellmire_"$version"*)"
