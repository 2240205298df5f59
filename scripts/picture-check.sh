#!/usr/bin/env bash
# Draws each face of a project with boardrender and compares the picture
# with the stored one (picdiff: within one depth step on all but 0.1 % of
# the cells). With QEL_WRITE_PICTURES=1 it stores the pictures instead.
#   picture-check.sh BOARDRENDER PICDIFF PROJECT.mpc PICTURES_FOLDER
set -uo pipefail
render=$1 picdiff=$2 project=$3 folder=$4
name=$(basename "$project" .mpc)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
status=0
for face in 0 1 2 3 4 5; do
  out="$tmp/$name-face$face.png"
  if ! "$render" --project "$project" --face "$face" "$out" > "$tmp/out" 2> "$tmp/err"; then
    echo "boardrender failed on face $face of $project:"; cat "$tmp/err"; status=1; continue
  fi
  if [ "${QEL_WRITE_PICTURES:-0}" = 1 ]; then
    cp "$out" "$folder/$name-face$face.png"
    echo "stored $folder/$name-face$face.png"
  elif ! "$picdiff" "$folder/$name-face$face.png" "$out"; then
    status=1
  fi
done
exit $status
