#!/usr/bin/env bash
# Runs one suite on an X server of its own. Input focus and key state belong to
# the whole server: a window another suite shows beside it takes the focus, so
# suites that press keys into their own window cannot share one.
set -uo pipefail
screen=1280x1024x24
if [ "${1:-}" = "--screen" ]; then
  screen=$2
  shift 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkfifo "$dir/display"
# Xvfb picks a free display itself and says which: no race with other servers.
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
server=$!
number=""
read -r -t 30 number <"$dir/display" || true
if [ -z "$number" ]; then
  echo "own-x-server: Xvfb did not start" >&2
  kill "$server" 2>/dev/null
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
