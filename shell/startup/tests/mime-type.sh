#!/usr/bin/env bash
# Installs the program's file types into a scratch MIME database and checks
# that the desktop knows them by name, ahead of the audio type that also
# claims "*.mpc", and the project and artwork by their first bytes ("QELB"
# and "QELW", version 1) at priority 80, ahead of any name.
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
for t in project:mpc artwork:mpw pattern:ptn collection:mpn; do
  type=application/x-tessellan-${t%%:*}
  grep -qx "$type" "$db/types" || { echo "type $type missing"; exit 1; }
  # Weight 80: the system's audio type for "*.mpc" has the default 50.
  grep -qx "80:$type:\*\.${t#*:}" "$db/globs2" || { echo "name pattern of $type missing"; cat "$db/globs2"; exit 1; }
done
# Each magic entry: priority and type, then offset 0, a 6-byte value.
actual=$(od -An -tx1 "$db/magic" | tr -d ' \n')
for t in project:QELB artwork:QELW; do
  expected=$(printf '[80:application/x-tessellan-%s]\n>0=\000\006%s\000\001\n' "${t%%:*}" "${t#*:}" | od -An -tx1 | tr -d ' \n')
  case "$actual" in
    *"$expected"*) ;;
    *) echo "magic entry of ${t%%:*} missing"; od -c "$db/magic"; exit 1 ;;
  esac
done
echo "the program's file types are known by name and content"
