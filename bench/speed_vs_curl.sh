#!/usr/bin/env bash
# Times capture_bench against curl (and wget where it does the same work) on
# pages served by nginx on a loopback port, and prints one table row a page:
#   small-1000   a page of 1,000 small assets in 50 folders, capture and run;
#   small-3000   the same with 3,000 assets;
#   page-200m    a 200 MB page, capture only;
#   asset-1g     a page whose one asset is 1 GiB, capture and run;
#   repeat-64m   a 64 MiB page of one reference repeated on every line,
#                capture only (3.7 million entries to list).
# Each row ends with the goal it is held to (a ratio to curl and a peak of
# memory, where one is set) and whether the medians meet it.
# The peer is one curl process fetching the same addresses one after another
# into the same places (`curl --config LIST --create-dirs`): the page, then
# every asset, on one reused connection; `wget -p` fetches the page and its
# requisites. The tools run in turn, A B C A B C ..., each into a fresh folder
# (removed after the run, outside the timing); each cell is the median of the
# runs, with the median peak memory of the process (/usr/bin/time). The ratio
# is ours over curl's, the medians of the pair by pair ratios.
#
# Environment: PELLMIRE_BIN the folder holding capture_bench (default
# build/bin), RUNS the runs of each tool (default 5), ONLY a space-separated
# list of the row names above to run just those. Needs about 2.2 GB free
# where mktemp puts its folder (the 1 GiB source is a sparse file).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${PELLMIRE_BIN:-$here/build/bin}
runs=${RUNS:-5}
only=${ONLY:-small-1000 small-3000 page-200m asset-1g repeat-64m}

pellmire_extra_packages=(nginx-light wget curl time python3)
source "$here/scripts/ensure_packages.sh"
[ -x "$bin/capture_bench" ] || { echo "build capture_bench first ($bin/capture_bench)" >&2; exit 2; }

source "$here/bench/loopback_site.sh"

free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if [[ " $only " == *" asset-1g "* ]] && [ "$free_kb" -lt $((2300 * 1024)) ]; then
  echo "not enough free space in $work for the 1 GiB asset" >&2
  exit 2
fi

# The site: two pages of small assets (see bench/asset_page.py), and the
# large pages below.
root=$work/site
mkdir -p "$root"
python3 "$here/bench/asset_page.py" "$root" small-1000 1000
python3 "$here/bench/asset_page.py" "$root" small-3000 3000
python3 - "$root" <<'PY'
import os, sys
root = sys.argv[1]

# 200 MB of text paragraphs, some of them not ASCII, and a few references.
paragraph = ('<p>Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor '
             'incididunt ut labore et dolore magna aliqua. Grüße, déjà vu, naïve café — 東京 ✓</p>\n')
block = paragraph * 1000
with open(os.path.join(root, 'page-200m.html'), 'w', encoding='utf-8') as f:
    f.write('<!DOCTYPE html><html><head><title>Large page</title>\n')
    for i in range(20):
        f.write('<img src="images/picture-%02d.png" alt="">\n' % i)
    f.write('</head><body>\n')
    written = 0
    encoded = len(block.encode('utf-8'))
    while written < 200 * 1000 * 1000:
        f.write(block)
        written += encoded
    f.write('</body></html>\n')
with open(os.path.join(root, 'page-200m.refs'), 'w') as f:
    f.write('')

line = '<img src="a.png">\n'
with open(os.path.join(root, 'repeat-64m.html'), 'w') as f:
    f.write(line * (64 * 1024 * 1024 // len(line)))
with open(os.path.join(root, 'repeat-64m.refs'), 'w') as f:
    f.write('')

with open(os.path.join(root, 'asset-1g.html'), 'w') as f:
    f.write('<!DOCTYPE html><html><head><title>One large asset</title></head>\n'
            '<body><img src="media/large.bin" alt=""></body></html>\n')
with open(os.path.join(root, 'asset-1g.refs'), 'w') as f:
    f.write('media/large.bin\n')
PY
if [[ " $only " == *" asset-1g "* ]]; then
  mkdir -p "$root/media"
  truncate -s 1G "$root/media/large.bin" # sparse: served from memory, written for real
fi

serve_with_nginx "$root"
wait_until_served asset-1g.html
base="http://127.0.0.1:$port"

# curl's list: the page as index.html, then every asset at its reference.
curl_list() {
  local name=$1
  printf 'url = "%s/%s.html"\noutput = "index.html"\n' "$base" "$name"
  while read -r ref; do
    [ -n "$ref" ] && printf 'url = "%s/%s"\noutput = "%s"\n' "$base" "$ref" "$ref"
  done < "$root/$name.refs"
}

# One timed run: wall seconds and peak resident KB on one line.
timed() {
  local out=$1; shift
  local start end
  rm -rf "$out"; mkdir -p "$out"
  start=$(date +%s%N)
  (cd "$out" && /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1) || true
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 )) $(tail -1 "$work/peak")"
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
megabytes() { awk -v kb="$1" 'BEGIN { printf "%.0f", kb / 1024 }'; }

# The goal of each row: the most of curl's time (a ratio) and the most
# peak memory in MB; "-" where none is set.
goal_ratio() { case $1 in small-3000) echo 0.95 ;; page-200m) echo 1.0 ;; asset-1g) echo 0.9 ;; *) echo - ;; esac; }
goal_mb() { case $1 in page-200m | asset-1g) echo 64 ;; repeat-64m) echo 400 ;; *) echo - ;; esac; }

printf '| %-10s | %-24s | %-24s | %-10s | %-24s | %-10s | %-16s | %-4s |\n' work 'capture_bench s (peak MB)' 'curl s (peak MB)' 'ratio' 'wget s (peak MB)' 'ratio' 'goal' 'met'
printf '|%s|%s|%s|%s|%s|%s|%s|%s|\n' ------------ -------------------------- -------------------------- ------------ -------------------------- ------------ ------------------ ------

for name in $only; do
  capture_only=()
  case $name in page-200m | repeat-64m) capture_only=(--capture-only) ;; esac
  curl_list "$name" > "$work/$name.curl"
  expected=$(( $(grep -c . "$root/$name.refs" || true) + 1 ))
  url="$base/$name.html"
  ours_cmd=("$bin/capture_bench" ${capture_only[@]+"${capture_only[@]}"} "$url" .)
  curl_cmd=(curl -s --create-dirs --config "$work/$name.curl")
  # For the large page wget fetches the page alone, as curl and the capture do.
  if [ ${#capture_only[@]} -gt 0 ]; then wget_cmd=(wget -q -O index.html "$url")
  else wget_cmd=(wget -p -q -nH "$url"); fi

  ours_t=() ours_m=() curl_t=() curl_m=() wget_t=() wget_m=() ratio_c=() ratio_w=()
  for i in $(seq 0 "$runs"); do # run 0 warms the caches and is not counted
    read -r ot om < <(timed "$work/out-ours" "${ours_cmd[@]}")
    if [ "$i" -eq 0 ]; then
      got=$(find "$work/out-ours" -type f | wc -l)
      [ "$got" -eq "$expected" ] || { echo "$name: capture_bench wrote $got files, $expected expected" >&2; exit 1; }
    fi
    rm -rf "$work/out-ours"
    read -r ct cm < <(timed "$work/out-curl" "${curl_cmd[@]}")
    rm -rf "$work/out-curl"
    read -r wt wm < <(timed "$work/out-wget" "${wget_cmd[@]}")
    rm -rf "$work/out-wget"
    [ "$i" -eq 0 ] && continue
    ours_t+=("$ot") ours_m+=("$om") curl_t+=("$ct") curl_m+=("$cm")
    ratio_c+=("$(awk -v a="$ot" -v b="$ct" 'BEGIN { printf "%.4f", a / b }')")
    wget_t+=("$wt") wget_m+=("$wm")
    ratio_w+=("$(awk -v a="$ot" -v b="$wt" 'BEGIN { printf "%.4f", a / b }')")
  done
  cell() { printf '%s (%s)' "$(seconds "$(printf '%s\n' "${!1}" | median)")" "$(megabytes "$(printf '%s\n' "${!2}" | median)")"; }
  ratio() { printf '%.2f' "$(printf '%s\n' "${!1}" | median)"; }
  want_ratio=$(goal_ratio "$name") want_mb=$(goal_mb "$name")
  got_ratio=$(ratio 'ratio_c[@]') got_mb=$(megabytes "$(printf '%s\n' "${ours_m[@]}" | median)")
  goal=$([ "$want_ratio" = - ] || printf '<= %sx ' "$want_ratio"; [ "$want_mb" = - ] || printf '<= %s MB' "$want_mb")
  met=$(awk -v r="$got_ratio" -v wr="$want_ratio" -v m="$got_mb" -v wm="$want_mb" \
    'BEGIN { ok = (wr == "-" || r + 0 <= wr + 0) && (wm == "-" || m + 0 <= wm + 0); print ok ? "yes" : "no" }')
  printf '| %-10s | %-24s | %-24s | %-10s | %-24s | %-10s | %-16s | %-4s |\n' "$name" \
    "$(cell 'ours_t[@]' 'ours_m[@]')" "$(cell 'curl_t[@]' 'curl_m[@]')" "$got_ratio" \
    "$(cell 'wget_t[@]' 'wget_m[@]')" "$(ratio 'ratio_w[@]')" "${goal:--}" "$met"
done
