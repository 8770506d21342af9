#!/usr/bin/env bash
# Fails when a process whose environment holds the given entry (a run's mark,
# "NAME=value") is still running once the run is over: something a test or a
# script started and did not end. Such processes are listed, then stopped.
#
#   scripts/nothing_left_running.sh PELLMIRE_TEST_RUN=1234.5678
set -euo pipefail
mark=${1:?usage: nothing_left_running.sh NAME=VALUE}

marked() {
  grep -lzxF -- "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

# A process told to end a moment ago (a bus daemon whose session just closed)
# is given a few seconds.
deadline=$((SECONDS + 5))
while left=$(marked); [ -n "$left" ] && ((SECONDS < deadline)); do sleep 0.2; done
[ -z "$left" ] && exit 0

echo "Still running after the run, started by it:" >&2
# shellcheck disable=SC2086
ps -o pid=,etime=,args= -p $(echo $left | tr ' ' ',') >&2 || true
# shellcheck disable=SC2086
kill $left 2>/dev/null || true
exit 1
