#!/usr/bin/env bash
# Runs one golden case of a command-line tool:
#   golden-tool.sh TOOL CASE_FOLDER DATA        a case of its own folder
#   golden-tool.sh TOOL TABLE DATA ROW          the row named ROW of a table
#
# A case folder holds
#   args      the arguments, one a line
#   expected  standard output (not compared when missing)
#   stderr    standard error (must be empty when missing)
#   status    the exit code (0 when missing)
#   leftover  the names, one a line, of the files the run leaves in the
#             scratch folder (none when missing)
#   out/NAME  the expected bytes of the leftover file NAME
#   setup     shell commands run in the scratch folder before the tool
# A table (<tool>/<name>.table) holds one case a line:
#   name | status | setup | arguments split at blanks | standard error
# ('#' starts a comment line; standard error is the rest of the line); its
# standard output is not compared and it leaves no file behind.
#
# In arguments, setup and the expected texts, @DATA@ stands for the test
# data folder and @TMP@ for a fresh scratch folder; arguments and setup may
# also use @RO@ (a read-only folder), @FULL@ (a folder on a full file
# system) and @DEVICE@ (the device /dev/full, bound to a name in the
# scratch folder, so that a tool that wrongly replaces it cannot touch the
# real one), all made in a mount namespace of our own (unshare); where none
# can be made the case is skipped (exit code 77). Setup commands see $TOOL
# and $DATA. The argument ">/dev/full" is not passed on: it sends the tool's
# standard output to /dev/full, where every write fails as on a full disk.
#
# Besides the exit code and both outputs, every case checks the scratch
# folder: the files it held before the run are unchanged, and the only new
# ones are those listed.
set -uo pipefail
export LC_ALL=C
tool=$(realpath "$1") source=$2 data=$(realpath "$3") row=${4:-}

args_text= setup= want_status=0 want_err=
if [ -n "$row" ]; then
  line=$(grep -v '^[[:space:]]*#' "$source" | awk -F'|' -v r="$row" '{ n = $1; gsub(/^ +| +$/, "", n) } n == r { print; exit }')
  if [ -z "$line" ]; then
    echo "no row \"$row\" in $source"; exit 1
  fi
  field() { printf '%s' "$line" | awk -F'|' -v i="$1" '{ v = $i; gsub(/^ +| +$/, "", v); print v }'; }
  want_status=$(field 2)
  setup=$(field 3)
  args_text=$(field 4)
  # Standard error is the rest of the line, '|' included.
  want_err=$(printf '%s' "$line" | cut -d'|' -f5- | sed 's/^ *//; s/ *$//')
  want_err_set=1
else
  args_text=$(cat "$source/args")
  [ -f "$source/setup" ] && setup=$(cat "$source/setup")
  [ -f "$source/status" ] && want_status=$(cat "$source/status")
  want_err_set=0
fi

# Read-only and full folders need a mount namespace of our own.
needs_ns=0
case "$args_text$setup" in *@RO@*|*@FULL@*|*@DEVICE@*) needs_ns=1 ;; esac
if [ $needs_ns = 1 ] && [ -z "${QEL_GOLDEN_NS:-}" ]; then
  if unshare -Urm true 2> /dev/null; then
    QEL_GOLDEN_NS=1 exec unshare -Urm bash "$0" "$@"
  fi
  echo "skipped: no mount namespace for a read-only or full folder or a device"
  exit 77
fi

tmp=$(mktemp -d)
out=$(mktemp -d)
# Qt warns on standard error when it has no runtime folder of the session.
export XDG_RUNTIME_DIR=$out
# Settings and the library folder a tool touches stay out of the user's own.
export HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local/share
export XDG_CACHE_HOME=$out/home/.cache
mkdir -p "$HOME"
cleanup() {
  [ -n "${QEL_GOLDEN_NS:-}" ] && umount "$tmp/ro" "$tmp/full" "$tmp/device" 2> /dev/null
  chmod -R u+w "$tmp" 2> /dev/null
  rm -rf "$tmp" "$out"
}
trap cleanup EXIT

if [ $needs_ns = 1 ]; then
  mkdir "$tmp/ro" "$tmp/full"
  touch "$tmp/device"
  mount -t tmpfs -o size=4m tmpfs "$tmp/ro" && mount -t tmpfs -o size=64k tmpfs "$tmp/full" \
    && mount --bind /dev/full "$tmp/device" || exit 1
fi

subst() {
  local s=$1
  s=${s//@DATA@/$data}
  s=${s//@RO@/$tmp/ro}
  s=${s//@FULL@/$tmp/full}
  s=${s//@DEVICE@/$tmp/device}
  s=${s//@TMP@/$tmp}
  printf '%s' "$s"
}

if [ -n "$setup" ]; then
  ( cd "$tmp" && TOOL=$tool DATA=$data bash -c "$(subst "$setup")" ) > /dev/null 2>&1 || {
    echo "setup failed: $setup"; exit 1; }
fi
if [ $needs_ns = 1 ]; then
  # The read-only folder keeps what the setup put there; the full one is
  # filled up: making a file there still works, writing to it does not.
  mount -o remount,ro "$tmp/ro" || exit 1
  dd if=/dev/zero of="$tmp/full/.filler" bs=4096 2> /dev/null
fi

args=() stdout_to=$out/stdout
add_arg() {
  if [ "$1" = ">/dev/full" ]; then stdout_to=/dev/full; else args+=("$(subst "$1")"); fi
}
if [ -n "$row" ]; then
  for a in $args_text; do add_arg "$a"; done
else
  while IFS= read -r a || [ -n "$a" ]; do add_arg "$a"; done < "$source/args"
fi

# Every file of the scratch folder with a digest of its bytes.
snapshot() {
  ( cd "$tmp" && find . \( -type f -o -type l \) -print | sort | while IFS= read -r f; do
      # (The bound device reads as a regular file to find.)
      if [ -f "$f" ]; then
        printf '%s %s\n' "${f#./}" "$(md5sum < "$f" 2> /dev/null | cut -c1-32)"
      else
        printf '%s %s\n' "${f#./}" "$(stat -L -c %F "$f" 2> /dev/null)"
      fi
    done )
}
before=$(snapshot)

# A tool that waits on its input (a pipe, a device) never ends by itself:
# the limit turns such a wait into a failure with exit code 124.
( cd "$tmp" && timeout -k 10 300 "$tool" "${args[@]}" ) > "$stdout_to" 2> "$out/stderr"
status=$?

normalise() { sed "s|$tmp|@TMP@|g; s|$data|@DATA@|g" "$1"; }
ok=1
if [ "$status" != "$want_status" ]; then
  echo "exit code $status, expected $want_status"; ok=0
fi
if [ -z "$row" ] && [ -f "$source/expected" ]; then
  if ! normalise "$out/stdout" | diff -u "$source/expected" - ; then ok=0; fi
fi
if [ "$want_err_set" = 1 ] && [ -n "$want_err" ]; then
  if ! normalise "$out/stderr" | diff -u <(printf '%s\n' "$want_err") - ; then ok=0; fi
elif [ "$want_err_set" = 0 ] && [ -f "$source/stderr" ]; then
  if ! normalise "$out/stderr" | diff -u "$source/stderr" - ; then ok=0; fi
elif [ -s "$out/stderr" ]; then
  echo "unexpected standard error:"; cat "$out/stderr"; ok=0
fi

# The scratch folder: old files untouched, new ones only as listed.
listed=()
if [ -z "$row" ] && [ -f "$source/leftover" ]; then
  while IFS= read -r f || [ -n "$f" ]; do [ -n "$f" ] && listed+=("$f"); done < "$source/leftover"
fi
after=$(snapshot)
strip() {
  printf '%s\n' "$1" | awk -v names="$(printf '%s\n' "${listed[@]+"${listed[@]}"}")" '
    BEGIN { n = split(names, a, "\n"); for (i = 1; i <= n; i++) skip[a[i]] = 1 }
    NF > 0 && !($1 in skip)'
}
for f in "${listed[@]+"${listed[@]}"}"; do
  if [ ! -e "$tmp/$f" ]; then echo "missing output: $f"; ok=0; fi
done
if ! diff -u <(strip "$before") <(strip "$after") > "$out/files.diff"; then
  echo "the scratch folder changed (- before, + after):"; sed 1,2d "$out/files.diff"; ok=0
fi
if [ -z "$row" ] && [ -d "$source/out" ]; then
  for f in "$source"/out/*; do
    if ! cmp -s "$f" "$tmp/$(basename "$f")"; then echo "leftover file $(basename "$f") differs"; ok=0; fi
  done
fi

if [ $ok = 0 ]; then
  echo "--- standard output:"; head -c 4000 "$out/stdout"
  echo "--- standard error:"; cat "$out/stderr"
  exit 1
fi
echo "golden case ${row:-$(basename "$source")} passed"
