#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the installation as a
# packager would: every file in its place, the desktop entry and the AppStream
# metainfo valid, and the installed program starting from the prefix, its
# window carrying the application id and an icon.
#
#   tests/check_install.sh BUILD_DIR APP_ID
set -Eeuo pipefail
# A command that fails ends the check, and says which.
trap 'echo "check_install.sh:$LINENO: failed: $BASH_COMMAND" >&2' ERR
build=${1:?usage: check_install.sh BUILD_DIR APP_ID}
id=${2:?usage: check_install.sh BUILD_DIR APP_ID}

prefix=$(mktemp -d)
app_pid=
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$prefix"
}
trap 'status=$?; cleanup; exit "$status"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

status=0
for file in bin/pellmire \
  "share/applications/$id.desktop" \
  "share/icons/hicolor/scalable/apps/$id.svg" \
  "share/metainfo/$id.metainfo.xml" \
  share/doc/pellmire/README.md share/doc/pellmire/LICENSE \
  share/doc/pellmire/LICENSE.Quicksand share/doc/pellmire/LICENSE.MaterialIcons \
  share/doc/pellmire/copyright share/doc/pellmire/changelog.gz share/man/man1/pellmire.1.gz; do
  [ -s "$prefix/$file" ] || { echo "not installed: $file"; status=1; }
done
grep -q "SIL OPEN FONT LICENSE Version 1.1\|OFL-1.1" "$prefix/share/doc/pellmire/LICENSE.Quicksand" \
  || { echo "LICENSE.Quicksand holds no OFL text"; status=1; }
grep -q "Apache License" "$prefix/share/doc/pellmire/LICENSE.MaterialIcons" \
  || { echo "LICENSE.MaterialIcons holds no Apache text"; status=1; }
# The copyright file in the machine-readable format, covering every licence;
# the fonts' own texts are upstream's, without a distribution's stanzas.
copyright=$prefix/share/doc/pellmire/copyright
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" "$copyright" \
  || { echo "the copyright file is not machine-readable"; status=1; }
# Each licence has a paragraph with its text, and the whole work's licence
# names them all: the program's and those of the two fonts compiled into it.
licence_words() { tr -s ' \t\n' '\n\n\n' | sed -e '/^\.\?$/d'; }
copyright_licence() { awk -v name="$1" '/^[^ ]/ {inside = ($0 == "License: " name)} inside && /^ / {print}' "$copyright"; }
for licence in MIT OFL-1.1 Apache-2.0; do
  [ -n "$(copyright_licence "$licence")" ] || { echo "the copyright file has no text for $licence"; status=1; }
done
grep -qx "License: MIT and OFL-1.1 and Apache-2.0" "$copyright" \
  || { echo "the copyright file does not name every licence of the program"; status=1; }
# Each licence text in it is the one the sources carry, word for word.
source=$(cd "$(dirname "$0")/.." && pwd)
# (LICENSE's text after its title and copyright line; the font's whole file)
for licence in "MIT $source/LICENSE ^Permission" "OFL-1.1 $source/packaging/licences/LICENSE.Quicksand ^"; do
  read -r name file start <<<"$licence"
  expected=$(sed -n "/$start/,\$p" "$file" | licence_words)
  [ "$(copyright_licence "$name" | licence_words)" = "$expected" ] \
    || { echo "the copyright file's $name text is not $file's"; status=1; }
done
if grep -q "debian/\*\|GPL-2" "$prefix"/share/doc/pellmire/LICENSE.*; then
  echo "a font licence carries a distribution's packaging stanza"; status=1
fi
[[ "$(zcat "$prefix/share/doc/pellmire/changelog.gz")" == "pellmire ("* ]] \
  || { echo "the changelog has no entry"; status=1; }

desktop-file-validate "$prefix/share/applications/$id.desktop" || status=1
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" || status=1
grep -qx "StartupWMClass=$id" "$prefix/share/applications/$id.desktop" || { echo "StartupWMClass is not $id"; status=1; }

# The Debian package: its dependencies name libcurl (loaded at run time, so
# found by no linker) and those of the program, and it holds the same files.
packages=$prefix/packages
if ! (cd "$build" && cpack -G DEB -B "$packages" >"$prefix/cpack.log" 2>&1); then
  echo "cpack failed:"; cat "$prefix/cpack.log"; exit 1
fi
deb=$(ls "$packages"/pellmire_*_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# The Debian package that holds a library file, and the names it provides.
package_of() { dpkg-query -S "$(readlink -f "$1")" | sed -n '1s/[:,].*//p'; }
names_of() { echo "$1"; dpkg-query -W -f='${Provides}\n' "$1" | tr ',' '\n' | sed -e 's/(.*//' -e 's/ //g'; }
depends_on_one_of() {
  local name
  for name in "$@"; do grep -qE "(^|, )$name( |,|$)" <<<"$depends" && return 0; done
  return 1
}
# Whatever this system calls them (libre2-9 on Debian 12, libre2-11 on 13):
# the packages of the libraries the program was linked with
for library in libQt6Widgets.so.6 libre2.so; do
  path=$(ldd "$build/bin/pellmire" | awk -v lib="$library" 'index($1, lib) == 1 && !found {print $3; found = 1}')
  [ -n "$path" ] || { echo "the program is not linked with $library"; status=1; continue; }
  package=$(package_of "$path")
  mapfile -t names < <(names_of "$package")
  depends_on_one_of "${names[@]}" || { echo "the package does not depend on $package ($library): $depends"; status=1; }
done
# and the package of the libcurl that is loaded at run time. A name a
# package provides counts as its own: Debian 13's shlibs name libre2-11 by
# libre2-11-absl20240722, and libcurl4t64 provides libcurl4.
# (awk reads to the end: leaving early would end ldconfig with SIGPIPE.)
path=$(/sbin/ldconfig -p | awk '$1 == "libcurl.so.4" && !found {print $NF; found = 1}')
package=$(package_of "$path")
mapfile -t names < <(names_of "$package")
depends_on_one_of "${names[@]}" || { echo "the package does not depend on $package (libcurl.so.4): $depends"; status=1; }
# Without the first no https page can be fetched; the second holds Qt's own
# translations (qtbase_*.qm), loaded at run time.
for package in ca-certificates qt6-translations-l10n; do
  dpkg-deb -f "$deb" Depends Recommends | grep -q "\b$package\b" \
    || { echo "the package neither depends on nor recommends $package"; status=1; }
done
maintainer=$(dpkg-deb -f "$deb" Maintainer)
grep -q "<[^@ ]\+@[^@ ]\+>" <<<"$maintainer" || { echo "the maintainer has no e-mail address: $maintainer"; status=1; }
[ -n "$(dpkg-deb -f "$deb" Homepage)" ] || { echo "the package has no Homepage"; status=1; }
if dpkg-deb -f "$deb" Description | awk 'length > 80 {found=1} END {exit !found}'; then
  echo "a line of the package's description is over 80 characters"; status=1
fi
contents=$(dpkg-deb -c "$deb")
for file in usr/bin/pellmire "usr/share/applications/$id.desktop" "usr/share/icons/hicolor/scalable/apps/$id.svg" \
  "usr/share/metainfo/$id.metainfo.xml" usr/share/doc/pellmire/LICENSE usr/share/doc/pellmire/copyright \
  usr/share/doc/pellmire/changelog.gz usr/share/man/man1/pellmire.1.gz; do
  grep -q " \./$file\$" <<<"$contents" || { echo "the package lacks $file"; status=1; }
done

# The installed program, on an X server of its own: wait for its window (up
# to 30 s), then read the window's class and icon.
if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run under tests/with_xvfb.sh"
  exit 1
fi
"$prefix/bin/pellmire" 2>"$prefix/stderr.log" &
app_pid=$!
# Its properties are set while it is shown, so they are waited for too.
window=
icon=
for _ in $(seq 150); do
  window=$(xwininfo -root -tree 2>/dev/null | awk '/"Pellmire By Z-MORVAN": \("/ && !found {print $1; found = 1}')
  if [ -n "$window" ]; then
    icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null | grep '_NET_WM_ICON(CARDINAL) = ' || true)
    [ -n "$icon" ] && break
  fi
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$window" ]; then
  echo "the installed program showed no window:"; cat "$prefix/stderr.log"
  exit 1
fi
class=$(xprop -id "$window" WM_CLASS)
echo "$class" | grep -q "\"$id\"" || { echo "window class: $class"; status=1; }
[ -n "$icon" ] || { echo "the window carries no icon"; status=1; }
exit "$status"
