# Sourced by the benchmark scripts that serve a site of their own on a
# loopback port. Makes the working folder `work` (removed on exit, with the
# server stopped by its pid) and a free port `port`, and offers:
#   serve_with_nginx ROOT [REQUESTS [TLS]]
#                                  nginx in the foreground of its own process,
#                                  with its own configuration in `work`; at
#                                  most REQUESTS a connection (default
#                                  100000); with TLS, a folder holding
#                                  server.pem and server-key.pem, over TLS
#   serve_with_python ROOT         Python's http.server
#   wait_until_served PATH         until the server answers PATH (or fails,
#                                  showing the server's error log)
#   median                         the median of the numbers on its input
work=$(mktemp -d)
chmod 755 "$work" # nginx workers may run as another user
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')

serve_with_nginx() {
  local requests=${2:-100000} listen="127.0.0.1:$port" certificates=""
  if [ -n "${3:-}" ]; then
    listen="$listen ssl"
    certificates="ssl_certificate $3/server.pem; ssl_certificate_key $3/server-key.pem;"
  fi
  cat > "$work/nginx.conf" <<CONF
daemon off;
worker_processes 1;
pid $work/nginx.pid;
error_log $work/error.log;
events {}
http {
  access_log off;
  include /etc/nginx/mime.types;
  default_type application/octet-stream;
  sendfile on;
  keepalive_requests $requests;
  server {
    listen $listen;
    $certificates
    root $1;
  }
}
CONF
  nginx -c "$work/nginx.conf" -p "$work" &
  server_pid=$!
}

serve_with_python() {
  python3 -m http.server --bind 127.0.0.1 --directory "$1" "$port" >"$work/error.log" 2>&1 &
  server_pid=$!
}

wait_until_served() {
  local address="http://127.0.0.1:$port/$1"
  answers() {
    python3 - "$address" <<'PY'
import sys, urllib.request
try:
    urllib.request.urlopen(sys.argv[1], timeout=1).read(1)
except Exception:
    sys.exit(1)
PY
  }
  for _ in $(seq 50); do answers && return 0; sleep 0.1; done
  answers || { cat "$work/error.log" >&2; exit 1; }
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
