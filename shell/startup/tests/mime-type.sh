#!/usr/bin/env bash
# Installs the project file type into a scratch MIME database and checks that
# the desktop knows it by name (*.mpc) and by its first bytes ("QELB", version 1).
set -euo pipefail
update=$1 xml=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
db=$tmp/share/mime
mkdir -p "$db/packages"
cp "$xml" "$db/packages/"
XDG_DATA_HOME=$tmp/share "$update" "$db" 2> "$tmp/err"
if [ -s "$tmp/err" ]; then
  echo "update-mime-database complained:"; cat "$tmp/err"; exit 1
fi
grep -qx 'application/x-tessellan-project' "$db/types" || { echo "type missing"; exit 1; }
grep -qx '50:application/x-tessellan-project:\*\.mpc' "$db/globs2" || { echo "name pattern missing"; cat "$db/globs2"; exit 1; }
# The magic entry: priority and type, then offset 0, a 6-byte value "QELB\0\1".
expected=$(printf '[60:application/x-tessellan-project]\n>0=\000\006QELB\000\001\n' | od -An -tx1 | tr -d ' \n')
actual=$(od -An -tx1 "$db/magic" | tr -d ' \n')
case "$actual" in
  *"$expected"*) echo "project file type known by name and content" ;;
  *) echo "magic entry missing"; od -c "$db/magic"; exit 1 ;;
esac
