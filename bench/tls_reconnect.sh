#!/usr/bin/env bash
# Times capture_bench on an https site whose server closes every connection
# after 10 requests (nginx, `keepalive_requests 10`, on a loopback port): a
# page of 1,000 small assets then takes 100 TLS connections, and what each new
# connection costs the client shows. The server's certificate is signed by an
# authority made for the run (openssl, in the working folder). capture_bench
# trusts it through --ca-file, given a copy of the system's file of
# certificate authorities with the run's authority added at its end: the file
# read is as large as the system's, so the figures carry the cost of reading
# the system's store, and the system's certificate folder is still the default.
#
# The rows, each the median of RUNS runs after one that is not counted:
#   capture_bench  build/bin/capture_bench (PELLMIRE_BIN);
#   baseline       BASELINE, another capture_bench (one built before a change),
#                  when set; its ratio is ours over it, pair by pair;
#   curl           one curl process fetching the same addresses one after
#                  another (`curl --config LIST`), with the same file.
# The commands run in turn, each into a fresh folder removed after the run.
#
# `bench/tls_reconnect.sh -- COMMAND [ARG ...]` runs COMMAND instead, with the
# server up and TLS_PAGE (the page's address) and TLS_CA_FILE (the file to
# trust) in its environment, for timing with another tool:
#   bench/tls_reconnect.sh -- sh -c 'build/bin/capture_bench --ca-file "$TLS_CA_FILE" "$TLS_PAGE" /tmp/out'
#
# Environment: PELLMIRE_BIN the folder holding capture_bench (default
# build/bin), BASELINE as above, RUNS the runs of each (default 5),
# SYSTEM_CA_FILE the system's file of certificate authorities (default: the
# one libcurl names, else /etc/ssl/certs/ca-certificates.crt).
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${PELLMIRE_BIN:-$here/build/bin}
runs=${RUNS:-5}
baseline=${BASELINE:-}
command=()
if [ "${1:-}" = -- ]; then shift; command=("$@"); fi

pellmire_extra_packages=(nginx-light openssl curl python3)
source "$here/scripts/ensure_packages.sh"
[ -x "$bin/capture_bench" ] || { echo "build capture_bench first ($bin/capture_bench)" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "BASELINE is not a program: $baseline" >&2; exit 2; }

source "$here/bench/loopback_site.sh"

system_ca=${SYSTEM_CA_FILE:-$(curl-config --ca 2>/dev/null || true)}
[ -n "$system_ca" ] || system_ca=/etc/ssl/certs/ca-certificates.crt
[ -r "$system_ca" ] || { echo "no system file of certificate authorities at $system_ca" >&2; exit 2; }

# The run's authority and the server's certificate for 127.0.0.1.
tls=$work/tls
mkdir -p "$tls"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 \
  -subj '/CN=Pellmire benchmark authority' -keyout "$tls/ca-key.pem" -out "$tls/ca.pem" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=127.0.0.1' \
  -keyout "$tls/server-key.pem" -out "$tls/server.csr" 2>/dev/null
printf 'subjectAltName = IP:127.0.0.1\nbasicConstraints = CA:FALSE\n' > "$tls/server.ext"
openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.pem" -CAkey "$tls/ca-key.pem" -CAcreateserial \
  -days 2 -extfile "$tls/server.ext" -out "$tls/server.pem" 2>/dev/null
ca_file=$tls/authorities.pem
cat "$system_ca" "$tls/ca.pem" > "$ca_file"

# The site: 1,000 assets of 1 to 4 KB in 50 folders (see bench/asset_page.py).
root=$work/site
mkdir -p "$root"
python3 "$here/bench/asset_page.py" "$root" index 1000

serve_with_nginx "$root" 10 "$tls"
base="https://127.0.0.1:$port"
page="$base/index.html"
for _ in $(seq 50); do
  curl -sf --cacert "$tls/ca.pem" -o /dev/null "$page" && break
  sleep 0.1
done
curl -sf --cacert "$tls/ca.pem" -o /dev/null "$page" || { cat "$work/error.log" >&2; exit 1; }

if [ ${#command[@]} -gt 0 ]; then
  TLS_PAGE=$page TLS_CA_FILE=$ca_file "${command[@]}"
  exit
fi

# curl's list: the page as index.html, then every asset at its reference.
{
  printf 'url = "%s"\noutput = "index.html"\n' "$page"
  while read -r ref; do printf 'url = "%s/%s"\noutput = "%s"\n' "$base" "$ref" "$ref"; done < "$root/index.refs"
} > "$work/curl.list"

# One timed run, in microseconds.
timed() {
  local out=$1; shift
  local start end
  rm -rf "$out"; mkdir -p "$out"
  start=$(date +%s%N)
  (cd "$out" && "$@" >/dev/null 2>&1) || true
  end=$(date +%s%N)
  echo $(( (end - start) / 1000 ))
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }

expected=1001
ours_cmd=("$bin/capture_bench" --ca-file "$ca_file" "$page" .)
base_cmd=("$baseline" --ca-file "$ca_file" "$page" .)
curl_cmd=(curl -s --create-dirs --cacert "$ca_file" --config "$work/curl.list")
ours_t=() base_t=() curl_t=() ratio_b=() ratio_c=()
for i in $(seq 0 "$runs"); do # run 0 warms the caches and is not counted
  ot=$(timed "$work/out" "${ours_cmd[@]}")
  if [ "$i" -eq 0 ]; then
    got=$(find "$work/out" -type f | wc -l)
    [ "$got" -eq "$expected" ] || { echo "capture_bench wrote $got files, $expected expected" >&2; exit 1; }
  fi
  [ -n "$baseline" ] && bt=$(timed "$work/out" "${base_cmd[@]}")
  ct=$(timed "$work/out" "${curl_cmd[@]}")
  rm -rf "$work/out"
  [ "$i" -eq 0 ] && continue
  ours_t+=("$ot") curl_t+=("$ct")
  ratio_c+=("$(awk -v a="$ot" -v b="$ct" 'BEGIN { printf "%.4f", a / b }')")
  if [ -n "$baseline" ]; then
    base_t+=("$bt")
    ratio_b+=("$(awk -v a="$ot" -v b="$bt" 'BEGIN { printf "%.4f", a / b }')")
  fi
done
row() { printf '| %-14s | %-10s | %-22s |\n' "$1" "$2" "$3"; }
row command 'median s' 'capture_bench / this'
row -------------- ---------- ----------------------
row capture_bench "$(seconds "$(printf '%s\n' "${ours_t[@]}" | median)")" ''
if [ -n "$baseline" ]; then
  row baseline "$(seconds "$(printf '%s\n' "${base_t[@]}" | median)")" \
    "$(printf '%.2f' "$(printf '%s\n' "${ratio_b[@]}" | median)")"
fi
row curl "$(seconds "$(printf '%s\n' "${curl_t[@]}" | median)")" \
  "$(printf '%.2f' "$(printf '%s\n' "${ratio_c[@]}" | median)")"
