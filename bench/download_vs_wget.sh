#!/usr/bin/env bash
# Serves a page that references a few hundred real files (Python's HTML
# documentation) on a loopback port, then
#   --verify   captures it once with capture_bench and checks every stored
#              asset against the served file, byte for byte (the server is
#              Python's http.server, run by this script);
#   (default)  times capture_bench (capture and download run) against
#              `wget -p` on the same page, alternating, five runs each (RUNS
#              in the environment sets another count), and prints the
#              medians, their ratio and each tool's peak memory (the server
#              is nginx, run by this script with its own configuration and
#              stopped by its pid; the tools are installed when missing).
set -euo pipefail

mode=${1:-compare}
here=$(cd "$(dirname "$0")/.." && pwd)
bin=${PELLMIRE_BIN:-$here/build/bin}
docs=/usr/share/doc/python3-doc/html
runs=${RUNS:-5}

if [ "$mode" != "--verify" ]; then
  pellmire_extra_packages=(nginx-light wget curl bc time)
  source "$here/scripts/ensure_packages.sh"
fi
[ -d "$docs" ] || { echo "$docs is missing (apt-get install python3-doc)" >&2; exit 2; }
[ -x "$bin/capture_bench" ] || { echo "build capture_bench first" >&2; exit 2; }

source "$here/bench/loopback_site.sh"

# The site: the documentation tree plus one page that references its files.
root=$work/site
mkdir -p "$root"
cp -rL "$docs/." "$root/"
{
  echo '<!DOCTYPE html><html><head><title>Reference page</title>'
  (cd "$root" && find _static -name '*.css' | sort) | sed 's|.*|<link rel="stylesheet" href="&">|'
  (cd "$root" && find _static -name '*.js' | sort) | sed 's|.*|<script src="&"></script>|'
  echo '</head><body>'
  (cd "$root" && find _static _images \( -name '*.png' -o -name '*.svg' \) | sort) | sed 's|.*|<img src="&">|'
  (cd "$root" && find _sources -type f | sort | sed -n '1,300p') | sed 's|.*|<img src="&" alt="">|'
  echo '</body></html>'
} > "$root/reference.html"
references=$(grep -oE '(src|href)="[^"]+"' "$root/reference.html" | sed -E 's/^(src|href)="(.*)"$/\2/')
echo "page references $(echo "$references" | wc -l) files"

if [ "$mode" = "--verify" ]; then serve_with_python "$root"; else serve_with_nginx "$root"; fi
wait_until_served reference.html
url="http://127.0.0.1:$port/reference.html"

capture() { "$bin/capture_bench" "$url" "$1" 2>/dev/null; }

if [ "$mode" = "--verify" ]; then
  capture "$work/copy" || { echo "capture failed" >&2; exit 1; }
  cmp "$root/reference.html" "$work/copy/index.html"
  missing=0
  while read -r reference; do
    if ! cmp -s "$root/$reference" "$work/copy/$reference"; then
      echo "differs: $reference" >&2
      missing=$((missing + 1))
    fi
  done <<< "$references"
  [ "$missing" -eq 0 ] || exit 1
  echo "every stored file matches the server's"
  exit 0
fi

seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

ours=() theirs=()
for i in $(seq "$runs"); do
  ours+=("$(seconds capture "$work/ours-$i")")
  theirs+=("$(seconds wget -p -q -P "$work/wget-$i" "$url")")
done
ours_median=$(printf '%s\n' "${ours[@]}" | median)
wget_median=$(printf '%s\n' "${theirs[@]}" | median)
echo "capture_bench runs (s): ${ours[*]}"
echo "wget -p runs (s):       ${theirs[*]}"
printf 'median capture_bench: %.3f s, median wget -p: %.3f s, ratio: %.2f\n' \
  "$ours_median" "$wget_median" "$(echo "$ours_median / $wget_median" | bc -l)"

peak() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'; }
echo "peak memory capture_bench: $(peak "$bin/capture_bench" "$url" "$work/peak-ours") KB"
echo "peak memory wget -p:       $(peak wget -p -q -P "$work/peak-wget" "$url") KB"
