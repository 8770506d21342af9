#!/usr/bin/env bash
# Runs a command of the project's (./test.sh by default) on Debian 13 (trixie),
# in a chroot of its own, from a clean export of this working tree: what is
# committed or new, never a build folder.
#
#   scripts/in_debian13.sh [COMMAND...]      e.g. ./test.sh, or ./run.sh
#
# The chroot is made once with debootstrap (--variant=minbase), from the
# Debian mirror the host's apt is configured with, and reused by later runs on
# the same machine; it is brought up to date at every run. /proc, /sys and
# /dev are mounted into it for the run alone, inside a mount namespace of the
# run's own, and unmounted after: nothing stays mounted when the run ends,
# however it ends.
#
#   PELLMIRE_DEBIAN13_ROOT   where the chroot lives
#                            (default /var/cache/pellmire/debian13)
#   PELLMIRE_DEBIAN_MIRROR   the mirror to make it from (default: the host's)
set -euo pipefail
cd "$(dirname "$0")/.."

suite=trixie
root=${PELLMIRE_DEBIAN13_ROOT:-/var/cache/pellmire/debian13}
if (($# == 0)); then set -- ./test.sh; fi

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=PELLMIRE_DEBIAN13_ROOT,PELLMIRE_DEBIAN_MIRROR,DISPLAY,XAUTHORITY "$0" "$@"
fi

pellmire_package_set=none
pellmire_extra_packages=(debootstrap debian-archive-keyring util-linux)
source scripts/ensure_packages.sh

# The first URI of the host's apt sources that ends in the given path.
configured_mirror() {
  local sources=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources)
  cat "${sources[@]}" 2>/dev/null | grep -v '^[[:space:]]*#' |
    grep -oE "https?://[^ ]+$1/?( |$)" | head -1 | sed -e 's/ *$//' -e 's:/$::' || true
}
mirror=${PELLMIRE_DEBIAN_MIRROR:-$(configured_mirror /debian)}
mirror=${mirror:-http://deb.debian.org/debian}
security=$(configured_mirror /debian-security)
security=${security:-${mirror}-security}

codename() { sed -n 's/^VERSION_CODENAME=//p' "$1/etc/os-release" 2>/dev/null; }

if [ -e "$root" ]; then
  found=$(codename "$root")
  if [ "$found" != "$suite" ]; then
    echo "$root holds '${found:-no Debian system}', not $suite: move it away or set PELLMIRE_DEBIAN13_ROOT" >&2
    exit 1
  fi
else
  echo "Making a Debian 13 ($suite) chroot in $root from $mirror"
  mkdir -p "$(dirname "$root")"
  # Made aside and renamed when whole, so that a run cut short leaves no
  # half-made chroot to be taken for a finished one; in a mount namespace of
  # its own, so that what debootstrap mounts there goes with it too.
  rm -rf --one-file-system "$root.new"
  unshare --mount --propagation private -- debootstrap --variant=minbase "$suite" "$root.new" "$mirror"
  [ "$(codename "$root.new")" = "$suite" ] || { echo "debootstrap made no $suite system" >&2; exit 1; }
  mv "$root.new" "$root"
fi

# The chroot's own apt sources, name service and loopback names. Tests
# resolve no name but localhost, and that from /etc/hosts.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror $suite main
deb $mirror $suite-updates main
deb $security $suite-security main
EOF
cp /etc/resolv.conf "$root/etc/resolv.conf"
printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"

# The export, into a fresh folder.
export_dir=/root/pellmire
rm -rf --one-file-system "${root:?}$export_dir"
scripts/export_tree.sh "$root$export_dir"

# A window opened in the chroot (./run.sh) shows on the host's X display,
# which the chroot reaches through the display's abstract socket, as it
# shares the host's network.
display=()
if [ -n "${DISPLAY:-}" ]; then
  display=("DISPLAY=$DISPLAY")
  cookies=${XAUTHORITY:-${HOME:-/root}/.Xauthority}
  if [ -f "$cookies" ]; then
    cp "$cookies" "$root/root/.Xauthority"
    display+=(XAUTHORITY=/root/.Xauthority)
  fi
fi

# The run, in a mount namespace of its own: the mounts below are private to
# it and go with it. Its processes keep the host's environment out, but for
# the display.
command=$(printf '%q ' "$@")
unshare --mount --propagation private -- bash -euo pipefail -c '
  root=$1 export_dir=$2 command=$3
  shift 3
  mount -t proc proc "$root/proc"
  mount -t sysfs sysfs "$root/sys"
  mount --rbind /dev "$root/dev"
  trap "umount -R \"$root/dev\" \"$root/sys\" \"$root/proc\"" EXIT
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@" \
    bash -euo pipefail -c "apt-get update -qq && apt-get dist-upgrade -y -qq >/dev/null && cd $export_dir && $command"
' run "$root" "$export_dir" "$command" ${display[@]+"${display[@]}"}
