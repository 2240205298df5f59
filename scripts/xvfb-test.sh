#!/usr/bin/env bash
# Runs a command under a virtual X server of its own (1280 × 1024, 24 bits)
# and exits with the command's status.
#
#   xvfb-test.sh <command> [arguments...]
#
# The server picks a free display number itself (-displayfd) and says which
# once it takes connections: two of these started at once never race for
# the same number, as servers started by xvfb-run's -a do (one of them then
# fails to start, which shows as a failed test on a busy machine). Clients
# need the server's cookie, kept in an authority file in a folder this
# script owns and removes.
set -u
if [ "${1:-}" = --help ]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[ $# -gt 0 ] || { echo "xvfb-test.sh: no command given (see xvfb-test.sh --help)" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-test.XXXXXX") || exit 125
server=
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
  fi
  rm -rf "$dir"
}
trap stop_server EXIT
trap 'exit 143' TERM INT

cookie=$(mcookie) || exit 125
# The server reads every cookie of its authority file, whatever display
# the entry names: one under a placeholder number serves until it has one.
xauth -q -f "$dir/Xauthority" add :0 MIT-MAGIC-COOKIE-1 "$cookie" 2> /dev/null || exit 125
mkfifo "$dir/display" || exit 125
Xvfb -displayfd 3 -auth "$dir/Xauthority" -screen 0 1280x1024x24 -nolisten tcp \
  3> "$dir/display" > "$dir/server.log" 2>&1 &
server=$!
# The number comes once the server listens; a server that fails closes the
# pipe with nothing written.
read -r number < "$dir/display"
if [ -z "${number:-}" ]; then
  echo "xvfb-test.sh: the virtual X server did not start:" >&2
  cat "$dir/server.log" >&2
  exit 125
fi
xauth -q -f "$dir/Xauthority" add ":$number" MIT-MAGIC-COOKIE-1 "$cookie" || exit 125
DISPLAY=:$number XAUTHORITY=$dir/Xauthority "$@"
