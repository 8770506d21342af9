#!/usr/bin/env bash
# Runs a command on an X server of its own and stops the server afterwards.
#
#   tests/with_xvfb.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]
#
# The server picks its own display number (-displayfd): it takes the first
# number whose lock it can create, which no other server started at the same
# moment can also take, and tells which one it took once it accepts clients.
# Looking for a free number beforehand, as `xvfb-run -a` does, races with
# every other test doing the same. Exits with the command's status.
set -euo pipefail

if (($# < 2)); then
  echo "usage: tests/with_xvfb.sh WIDTHxHEIGHT COMMAND [ARGUMENT...]" >&2
  exit 2
fi
size=$1
shift

work=$(mktemp -d)
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!

# The server writes the number once it is ready; a server that fails to start
# closes the pipe without a word.
display=
if ! read -r -t 30 display <"$work/display" || [ -z "$display" ]; then
  echo "The X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
