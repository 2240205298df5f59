#!/usr/bin/env bash
# Runs a command under a virtual X server of its own (1280 × 1024, 24 bits)
# and exits with the command's status.
#
#   xvfb-test.sh <command> [arguments...]
#
# xvfb-run keeps its authority file in a temporary folder of its own and
# removes that folder after the command has ended; when the removal fails it
# exits with status 5 instead of the command's. Handing it an authority file
# in a folder this script owns (and removes) leaves the status to the command.
set -u
if [ "${1:-}" = --help ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  exit 0
fi
[ $# -gt 0 ] || { echo "xvfb-test.sh: no command given (see xvfb-test.sh --help)" >&2; exit 2; }
dir=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-test.XXXXXX") || exit 125
trap 'rm -rf "$dir"' EXIT
"${XVFB_RUN:-xvfb-run}" -a -f "$dir/Xauthority" -s "-screen 0 1280x1024x24" "$@"
