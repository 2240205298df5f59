#!/usr/bin/env bash
# Runs the program `designer` as a user would and checks its exit status, its
# standard error, its log and the files it leaves behind.
#
#   designer-process.sh <case> <designer> <test data folder> <artifact folder>
#
# Cases: missing-install, opengl-error, handoff, handoff-at-exit, other-display, stale-socket,
# simultaneous, simultaneous-load, squatted, other-user, install, one-shot-without-file, compile,
# main-window, main-window-project, first-run, pattern-editor, project-notices. Each runs with a home folder and a
# runtime folder of its own, so no other instance on this machine meets it
# on the single-instance link. Status 77: skipped (other-user needs root).
set -uo pipefail
case_name=$1 designer=$2 data=$3 artifacts=$4

mkdir -p "$artifacts"
designer=$(realpath "$designer") data=$(realpath "$data") artifacts=$(realpath "$artifacts")
scratch=$(mktemp -d "$artifacts/run-$case_name.XXXXXX")
# The virtual X server wrapper that leaves the exit status to the program.
xvfb_test=$(dirname "$(realpath "$0")")/../../../scripts/xvfb-test.sh
xpid=
xvfbpid=
cleanup() {
  stop_a
  [ -z "$xvfbpid" ] || kill "$xvfbpid" 2> /dev/null
  wait 2> /dev/null
  rm -rf "$XDG_RUNTIME_DIR" ${other_bin:+"$other_bin"}
  [ "${keep:-0}" = 1 ] || rm -rf "$scratch"
}
trap cleanup EXIT

export HOME=$scratch/home
# Short, so that the socket's name fits an address wherever the build is.
export XDG_RUNTIME_DIR=$(mktemp -d /tmp/qel-run.XXXXXX)
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME BROWSER WAYLAND_DISPLAY DISPLAY
export QEL_TEST=1
mkdir -p "$HOME" "$scratch/work"
chmod 700 "$XDG_RUNTIME_DIR"
library=$HOME/Library/Tessellan
log=$library/tslog.txt

fail() {
  keep=1
  echo "FAILED: $*"
  for f in "$scratch"/*.err "$log"; do
    [ -f "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# How long a wait gives the program before it counts as failed, in
# seconds: long, as a busy machine takes many times what an idle one does;
# each wait ends as soon as its condition holds.
patience=300

# designer under a virtual X server (OpenGL needs one), in the current
# folder: run_x <name> <args...>
run_x() {
  local name=$1; shift
  timeout $patience bash "$xvfb_test" \
    env QT_QPA_PLATFORM=xcb "$designer" "$@" > "$scratch/$name.out" 2> "$scratch/$name.err"
}

# One virtual X server for the starts of a case, as one session's display:
# DISPLAY names it, and `sock` the link's socket for it, spelt out by hand.
start_x() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.err" &
  xvfbpid=$!
  for ((i = 0; i < patience * 10; i++)); do
    grep -q '^[0-9]' "$scratch/display" 2> /dev/null && break
    kill -0 $xvfbpid 2> /dev/null || break
    sleep 0.1
  done
  local n
  n=$(head -n 1 "$scratch/display")
  [ -n "$n" ] || fail "no virtual X server"
  export DISPLAY=:$n
  sock=$XDG_RUNTIME_DIR/designer-$(id -u)-x_3A$n.sock
}

# designer on that display, in the work folder: run_d <name> <args...>
run_d() {
  local name=$1; shift
  (cd "$scratch/work" && timeout $patience env QT_QPA_PLATFORM=xcb "$designer" "$@" > "$scratch/$name.out" 2> "$scratch/$name.err")
}

# Instance A in the background on that display; stop_a ends it by its
# process id.
start_a() {
  mkdir -p "$scratch/a"
  # A restart's wait must not read the lines of the start before it: the
  # new process truncates the file only once it runs.
  rm -f "$scratch/a.out" "$scratch/a.err"
  (cd "$scratch/a" && exec env QT_QPA_PLATFORM=xcb "$designer" > "$scratch/a.out" 2> "$scratch/a.err") &
  xpid=$!
}
stop_a() {
  [ -n "$xpid" ] || return 0
  kill "$xpid" 2> /dev/null
  wait "$xpid" 2> /dev/null
  xpid=
}

# Waits up to $2 seconds for a line of the file $3 (A's standard error).
wait_err() {
  local line=$1 seconds=${2:-$patience} file=${3:-$scratch/a.err}
  for ((i = 0; i < seconds * 10; i++)); do
    grep -qxF -- "$line" "$file" 2> /dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds for process $1 to end.
wait_gone() {
  local i
  for ((i = 0; i < $2 * 10; i++)); do
    kill -0 "$1" 2> /dev/null || return 0
    sleep 0.1
  done
  return 1
}

# Of two starts p and q begun at once, waits up to $1 seconds for the
# first to end (the one that hands over) and collects its status: sets
# status, loser and winner, and xpid to the one that runs on.
first_to_end() {
  local ended= i
  for ((i = 0; i < $1 * 10; i++)); do
    kill -0 $p 2> /dev/null || { ended=$p; break; }
    kill -0 $q 2> /dev/null || { ended=$q; break; }
    sleep 0.1
  done
  [ -n "$ended" ] || { kill $p $q; return 1; }
  wait "$ended"
  status=$?
  if [ "$ended" = "$p" ]; then xpid=$q loser=p winner=q; else xpid=$p loser=q winner=p; fi
}

# The link listens on its socket only, which is A's user's alone.
expect_only_the_socket() {
  [ "$(stat -c %a "$sock")" = 600 ] || fail "the socket's mode is $(stat -c %a "$sock")"
  if command -v ss > /dev/null; then
    ss -lxnp | grep -F "$sock" | grep -q '"designer"' || fail "ss does not show designer on $sock"
    ! ss -ltnp | grep -q '"designer"' || fail "designer listens on TCP: $(ss -ltnp | grep designer)"
  fi
}

# Waits up to $2 seconds for a line of the log.
wait_log() {
  local line=$1 seconds=${2:-$patience}
  for ((i = 0; i < seconds * 10; i++)); do
    [ -f "$log" ] && grep -qxF -- "$line" "$log" && return 0
    sleep 0.1
  done
  return 1
}

# Standard error must hold exactly the given lines (the log's lines are
# echoed there too), apart from what the X server's wrapper may print.
expect_stderr() {
  local name=$1; shift
  local want got
  want=$(printf '%s\n' "$@" | grep .)
  got=$(grep -vE '^(_XSERVTransmkdir|The XKEYBOARD keymap|> |Errors from xkbcomp|xkbcomp)' "$scratch/$name.err" | grep .)
  [ "$got" = "$want" ] || fail "standard error of $name: expected [$want], got [$got]"
}

# Asks the window to close once, as a window manager would, and waits up
# to five minutes for the program to end. wait_line waits as long for a
# line of a file.
close_once='close_once() {
  local i
  "$xwt" close "$1" > /dev/null 2>&1 || return 1
  for i in $(seq 600); do kill -0 $pid 2> /dev/null || return 0; sleep 0.5; done
  return 1
}
wait_line() {
  local i
  for i in $(seq 3000); do grep -qF -- "$1" "$2" 2> /dev/null && return 0; sleep 0.1; done
  return 1
}
xwt=$2'

case $case_name in
missing-install)
  # A program folder without the installed files, nor in its parent.
  mkdir -p "$scratch/bare/bin"
  ln "$designer" "$scratch/bare/bin/designer" 2> /dev/null || cp "$designer" "$scratch/bare/bin/designer"
  QT_QPA_PLATFORM=offscreen "$scratch/bare/bin/designer" > "$scratch/bare.out" 2> "$scratch/bare.err"
  status=$?
  [ $status = 255 ] || fail "exit status $status, expected 255"
  grep -qF 'Message box (critical) "Install Error": Files required for the Tessellan Vedaravi have been' \
    "$scratch/bare.err" || fail "no Install Error box"
  [ "$(grep -c . "$scratch/bare.err")" = 2 ] || fail "more on standard error than the box"
  # The check runs before the log: nothing is written anywhere.
  [ -z "$(find "$HOME" -mindepth 1 -print -quit)" ] || fail "files left in the home folder: $(find "$HOME")"
  # A one-shot compile with the boxes a user sees (QEL_TEST unset) says
  # why on standard error and ends at once: it never waits on a box
  # (status 124 would be one waiting for a click).
  printf 'QELB\000\001\000' > "$scratch/x.mpc"
  timeout $patience bash "$xvfb_test" env -u QEL_TEST QT_QPA_PLATFORM=xcb "$scratch/bare/bin/designer" -t "$scratch/x.mpc" \
    > "$scratch/bare-t.out" 2> "$scratch/bare-t.err"
  status=$?
  [ $status = 255 ] || fail "-t without an installation: exit status $status, expected 255"
  grep -qF 'Message box (critical) "Install Error": Files required for the Tessellan Vedaravi have been' \
    "$scratch/bare-t.err" || fail "-t without an installation: no Install Error on standard error"
  [ ! -e "$scratch/x.cod" ] || fail "-t without an installation wrote a program"
  ;;

opengl-error)
  # The minimal platform has no OpenGL at all.
  (cd "$scratch/work" && QT_QPA_PLATFORM=minimal "$designer" > "$scratch/nogl.out" 2> "$scratch/nogl.err")
  status=$?
  [ $status = 255 ] || fail "exit status $status, expected 255"
  grep -qF 'Message box (critical) "OpenGL Error": The Tessellan Vedaravi requires system support for' "$log" \
    || fail "no OpenGL Error box in the log"
  [ "$(head -n 1 "$log")" = "Tessellan Version 3.102 Build 12440" ] || fail "log does not start with the version"
  [ -z "$(ls -A "$scratch/work")" ] || fail "files left in the start folder"
  ;;

handoff)
  start_x
  start_a
  wait_log "ipcServer: listening on $sock" || fail "instance A does not listen on $sock"
  head -n 1 "$log" | grep -qx "Tessellan Version 3.102 Build 12440" || fail "A's log does not start with the version"
  expect_only_the_socket

  # B, started elsewhere with a relative name, hands the absolute path over.
  printf 'QELB\000\001\000' > "$scratch/work/x.mpc"
  run_d b x.mpc
  status=$?
  [ $status = 0 ] || fail "B exited with $status, expected 0"
  expect_stderr b "ipcClient: connected to server on: $sock"
  wait_log "ipcServer: received request: TSclient,open,0,$scratch/work/x.mpc" || fail "A did not receive B's request"
  wait_log "processIpcOpenRequest: called with mode: 0" || fail "A did not carry out the request"
  wait_log "fileOpen: $scratch/work/x.mpc" || fail "A did not open the file"

  # T asks for a compile (test mode), which the running program does not do:
  # said on standard error, with a status of its own (2: refused), apart
  # from 1 (written) and 0 (nothing written). A is not asked at all: T has
  # ended before C starts, so a request of T's would be in the log before
  # C's.
  run_d t -t x.mpc
  status=$?
  [ $status = 2 ] || fail "T exited with $status, expected 2 (refused: the program runs)"
  [ ! -e "$scratch/work/x.cod" ] || fail "T wrote a program"
  expect_stderr t "ipcClient: connected to server on: $sock" \
    "designer: the program is already running and does not compile a board for another start (-t): close it and run the command again"

  # C without arguments only raises A.
  run_d c
  status=$?
  [ $status = 0 ] || fail "C exited with $status, expected 0"
  wait_log "ipcServer: received request: TSclient,notify" || fail "A did not receive C's notify"
  ! grep -qF "TSclient,open,5," "$log" || fail "T handed A a compile request: $(grep -F "TSclient,open,5," "$log")"
  ! grep -qF "processIpcOpenRequest: called with mode: 5" "$log" || fail "A was asked to compile for T"
  [ "$(grep -c "processIpcOpenRequest: called with mode:" "$log")" = 1 ] || fail "A carried out other requests than B's"
  # A's window after the hand-offs, on the display they share.
  if [ -x "${XWINDOWTOOL:-}" ]; then
    rm -f "$artifacts/designer-handoff.png"
    "$XWINDOWTOOL" shoot Tessellan "$artifacts/designer-handoff.png" 300 || fail "no picture of A's window"
  fi

  # B and C appended to A's log and never emptied it.
  head -n 1 "$log" | grep -qx "Tessellan Version 3.102 Build 12440" || fail "A's log was emptied"
  [ "$(grep -cxF "ipcClient: connected to server on: $sock" "$log")" = 3 ] || fail "the hand-offs are not in the log"
  [ "$(ls -A "$scratch/work")" = "x.mpc" ] || fail "files left in the start folder: $(ls -A "$scratch/work")"
  expect_stderr c "ipcClient: connected to server on: $sock"
  [ -f "${sock%.sock}.lock" ] || fail "no lock file beside the socket"
  ;;

handoff-at-exit)
  # A hand-over followed at once by File > Exit (the window asked to close,
  # as the menu does): either the instance opens the file and the start
  # that handed it over ends with 0, or that start says the request was not
  # taken (or could not be handed over) and ends with 1. Never 0 for a file
  # nobody opened.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  rounds=${QEL_HANDOFF_EXIT_ROUNDS:-40}
  start_x
  opened=0 refused=0
  for ((r = 1; r <= rounds; r++)); do
    file=$scratch/work/r$r.mpc
    printf 'QELB\000\001\000' > "$file"
    start_a
    # The window's event loop runs once the preview builder starts.
    wait_err "Starting Preview Generation" 90 || fail "round $r: A did not come up"
    rm -f "$scratch/b.out" "$scratch/b.err"
    (cd "$scratch/work" && exec env QT_QPA_PLATFORM=xcb "$designer" "r$r.mpc" > "$scratch/b.out" 2> "$scratch/b.err") &
    b=$!
    # Odd rounds close once A has the request, even ones as soon as B has
    # found A (its request may still be on its way).
    if ((r % 2)); then
      wait_err "ipcServer: received request: TSclient,open,0,$file" 60 || fail "round $r: A did not receive B's request"
    else
      wait_err "ipcClient: connected to server on: $sock" 60 "$scratch/b.err" || fail "round $r: B did not find A"
    fi
    "$XWINDOWTOOL" close 'Tessellan*' > /dev/null 2>&1 || fail "round $r: A's window could not be asked to close"
    wait_gone $b 90 || { kill $b; fail "round $r: B did not end"; }
    wait $b
    b_status=$?
    wait_gone $xpid 60 || fail "round $r: A did not end after its window was closed"
    wait $xpid
    a_status=$?
    xpid=
    [ $a_status = 0 ] || fail "round $r: A exited with $a_status"
    if grep -qxF "fileOpen: $file" "$scratch/a.err"; then
      [ $b_status = 0 ] || fail "round $r: A opened the file, but B exited with $b_status"
      opened=$((opened + 1))
    else
      [ $b_status = 1 ] || fail "round $r: B exited with $b_status, but A never opened the file"
      grep -qE "ipcClient: (the running program did not take the request|the request could not be handed over)" \
        "$scratch/b.err" || fail "round $r: B did not say that its request was not taken"
      refused=$((refused + 1))
    fi
  done
  echo "designer handoff-at-exit: $rounds rounds, $opened opened, $refused refused"
  ;;

other-display)
  # A start on another display of the same user is a session of its own:
  # it installs the collection itself, and A hears nothing of it.
  start_x
  start_a
  wait_log "ipcServer: listening on $sock" || fail "instance A does not listen on $sock"
  cp "$data/collection/garden.mpn" "$scratch/work/"
  (cd "$scratch/work" && run_x d -install garden.mpn)
  status=$?
  [ $status = 0 ] || fail "D exited with $status, expected 0"
  grep -q '^ipcClient' "$scratch/d.err" && fail "D handed over to A"
  d_sock=$(sed -n 's/^ipcServer: listening on //p' "$scratch/d.err")
  [[ "$d_sock" =~ ^$XDG_RUNTIME_DIR/designer-$(id -u)-x_3A[0-9]+\.sock$ && "$d_sock" != "$sock" ]] \
    || fail "D did not listen on a socket of its own display: [$d_sock]"
  cmp -s "$data/collection/garden.mpn" "$library/garden.mpn" || fail "D did not install the collection"
  kill -0 "$xpid" 2> /dev/null || fail "A is gone"
  grep -q 'received request' "$scratch/a.err" && fail "A received a request"
  [ -S "$sock" ] || fail "A's socket is gone"
  ;;

stale-socket)
  # An instance killed outright leaves its socket; the next start replaces
  # it, and a later one hands over to that start.
  start_x
  start_a
  wait_log "ipcServer: listening on $sock" || fail "instance A does not listen on $sock"
  kill -9 "$xpid"
  wait "$xpid" 2> /dev/null
  xpid=
  [ -S "$sock" ] || fail "no socket left behind"
  start_a
  wait_err "ipcServer: listening on $sock" || fail "the next start does not listen on $sock"
  grep -q '^ipcClient' "$scratch/a.err" && fail "the next start handed over to a dead instance"
  run_d b
  status=$?
  [ $status = 0 ] || fail "B exited with $status, expected 0"
  expect_stderr b "ipcClient: connected to server on: $sock"
  wait_err "ipcServer: received request: TSclient,notify" || fail "the new instance did not receive B's notify"
  ;;

simultaneous)
  # Two starts at once on one display: one instance, to which the other
  # hands its file.
  start_x
  printf 'QELB\000\001\000' > "$scratch/work/x.mpc"
  mkdir -p "$scratch/p" "$scratch/q"
  (cd "$scratch/p" && exec env QT_QPA_PLATFORM=xcb "$designer" "$scratch/work/x.mpc" > "$scratch/p.out" 2> "$scratch/p.err") &
  p=$!
  (cd "$scratch/q" && exec env QT_QPA_PLATFORM=xcb "$designer" "$scratch/work/x.mpc" > "$scratch/q.out" 2> "$scratch/q.err") &
  q=$!
  first_to_end $patience || fail "neither start handed over"
  [ $status = 0 ] || fail "the start that ended exited with $status, expected 0"
  grep -qxF "ipcClient: connected to server on: $sock" "$scratch/$loser.err" || fail "$loser did not hand over"
  wait_err "ipcServer: received request: TSclient,open,0,$scratch/work/x.mpc" $patience "$scratch/$winner.err" \
    || fail "$winner did not receive the request"
  [ "$(cat "$scratch/p.err" "$scratch/q.err" | grep -c '^ipcServer: listening on')" = 1 ] || fail "not exactly one server"
  ;;

simultaneous-load)
  # Two starts at the same instant on one display, each with a project of
  # its own, while busy processes load every core and every file open of
  # the second start waits 20 ms first (strace's injected delay), as on a
  # slow disk: in every round one instance opens both projects.
  command -v strace > /dev/null || { echo "designer simultaneous-load: skipped (no strace)"; exit 77; }
  # A container may forbid tracing: then the slowed start cannot be made.
  strace -f -qq -o /dev/null -e trace=openat -e inject=openat:delay_enter=1 true 2> /dev/null \
    || { echo "designer simultaneous-load: skipped (strace cannot trace here)"; exit 77; }
  rounds=${QEL_SIMULTANEOUS_ROUNDS:-20}
  start_x
  mkdir -p "$scratch/p" "$scratch/q"
  busy=()
  stop_busy() { [ ${#busy[@]} = 0 ] || kill "${busy[@]}" 2> /dev/null; busy=(); }
  trap 'stop_busy; cleanup' EXIT
  for ((i = 0; i < $(nproc); i++)); do
    (while :; do :; done) &
    busy+=($!)
  done
  for ((r = 1; r <= rounds; r++)); do
    for who in p q; do cp "$data/project/board-v10.mpc" "$scratch/work/$who$r.mpc"; done
    rm -f "$scratch"/[pq].out "$scratch"/[pq].err
    (cd "$scratch/p" && exec env QT_QPA_PLATFORM=xcb "$designer" "$scratch/work/p$r.mpc" > "$scratch/p.out" 2> "$scratch/p.err") &
    p=$!
    (cd "$scratch/q" && exec strace -f -qq -o /dev/null -e trace=open,openat -e inject=open,openat:delay_enter=20000 \
       env QT_QPA_PLATFORM=xcb "$designer" "$scratch/work/q$r.mpc" > "$scratch/q.out" 2> "$scratch/q.err") &
    q=$!
    first_to_end $patience || fail "round $r: neither start handed over"
    [ $status = 0 ] || fail "round $r: the start that ended ($loser) exited with $status, expected 0"
    for who in p q; do
      wait_err "fileOpen: $scratch/work/$who$r.mpc" $patience "$scratch/$winner.err" \
        || fail "round $r: $winner did not open $who$r.mpc (the second start was $loser)"
    done
    # The one box expected: the constraint the fixture's points do not meet.
    boxes=$(grep 'Message box' "$scratch/$winner.err" | grep -v '^Message box (warning) "Constraints Not Applied"')
    [ -z "$boxes" ] || fail "round $r: a box was shown: $boxes"
    # The slowed start runs under strace: the instance is strace's child.
    [ "$winner" = q ] && kill $(ps -o pid= --ppid "$q") 2> /dev/null
    stop_a
    echo "round $r: $winner opened both, $loser handed over"
  done
  stop_busy
  ;;

other-user)
  # A client of another user gets nothing: the folder and the socket keep
  # it out, and where they let it in (opened here on purpose), the
  # credentials of its connection do, also when it closes at once.
  [ "$(id -u)" = 0 ] || { echo "designer other-user: skipped (needs root)"; exit 77; }
  [ -x "${LINKCLIENT:-}" ] || fail "no linkclient"
  start_x
  start_a
  wait_log "ipcServer: listening on $sock" || fail "instance A does not listen on $sock"
  # A copy the other user may run, wherever the build lies.
  other_bin=$(mktemp -d /tmp/qel-other.XXXXXX)
  cp "$LINKCLIENT" "$other_bin/linkclient"
  chmod 755 "$other_bin" "$other_bin/linkclient"
  as_other() { setpriv --reuid=65534 --regid=65534 --clear-groups "$other_bin/linkclient" "$@"; }
  as_other --help > /dev/null || fail "the other user cannot run linkclient"
  line="TSclient,open,0,$scratch/work/theirs.mpc"
  as_other "$sock" wait "$line" > /dev/null 2>&1
  [ $? = 3 ] || fail "another user reached the socket through its folder"
  chmod 711 "$XDG_RUNTIME_DIR"
  chmod 666 "$sock"
  as_other "$sock" wait "$line" > "$scratch/other.out" 2>&1
  status=$?
  [ $status = 1 ] || fail "another user's client: status $status, expected 1 (not greeted): $(cat "$scratch/other.out")"
  as_other "$sock" blurt "$line" || fail "another user's quick client could not connect"
  refused="ipcServer: refused a connection from another user (uid 65534)"
  for ((i = 0; i < patience * 10; i++)); do
    [ "$(grep -cxF "$refused" "$log")" = 2 ] && break
    sleep 0.1
  done
  [ "$(grep -cxF "$refused" "$log")" = 2 ] || fail "the two connections were not refused"
  # The queue is read once a second: give it two.
  sleep 2
  grep -q 'received request\|processIpcOpenRequest\|theirs.mpc' "$log" && fail "A acted on another user's request"
  # A still serves its own user.
  chmod 700 "$XDG_RUNTIME_DIR"
  run_d b
  [ $? = 0 ] || fail "B could not hand over"
  wait_log "ipcServer: received request: TSclient,notify" || fail "A did not receive B's notify"
  ;;

squatted)
  # The link's folders held by another user: the runtime folder and the
  # fallback "/tmp/designer-<uid>" (in a /tmp of this test's own). The
  # program runs without the link, says each reason once in its log and
  # tells the user why a later start will open a window of its own.
  [ "$(id -u)" = 0 ] || { echo "designer squatted: skipped (needs root)"; exit 77; }
  unshare -m --propagation private true 2> /dev/null || { echo "designer squatted: skipped (no mount namespace)"; exit 77; }
  # What the run needs may lie under /tmp (a checkout kept there): the
  # fresh /tmp gets those folders back in their places, so every path
  # stays as it is.
  source_root=$(realpath "$(dirname "$(realpath "$0")")/../../..")
  unshare -m --propagation private bash -s "$designer" "$scratch" "$source_root" << 'INNER' > "$scratch/inner.out" 2>&1
designer=$1 scratch=$2 source_root=$3
skip() { echo "$*"; exit 77; }
fresh=$scratch/fresh-tmp
mkdir -p "$fresh" && mount -t tmpfs -o mode=1777 tmpfs "$fresh" || skip "no tmpfs could be mounted"
for p in "$designer" "$scratch" "$source_root"; do
  case $p in
  /tmp/*)
    top=${p#/tmp/}; top=${top%%/*}
    [ -e "$fresh/$top" ] && continue
    mkdir "$fresh/$top" && mount --bind "/tmp/$top" "$fresh/$top" || skip "/tmp/$top could not be kept in the private /tmp"
    ;;
  esac
done
mount --move "$fresh" /tmp || skip "the private /tmp could not be put in place"
mkdir /tmp/designer-0 /tmp/run && chown 65534:65534 /tmp/designer-0 /tmp/run && chmod 700 /tmp/designer-0 /tmp/run \
  || skip "the squatted folders could not be made"
export XDG_RUNTIME_DIR=/tmp/run
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.err" &
x=$!
for ((i = 0; i < 3000; i++)); do
  grep -q '^[0-9]' "$scratch/display" 2> /dev/null && break
  kill -0 $x 2> /dev/null || { echo "the virtual X server ended"; exit 4; }
  sleep 0.1
done
grep -q '^[0-9]' "$scratch/display" || { kill $x; echo "no virtual X server"; exit 4; }
export DISPLAY=:$(head -n 1 "$scratch/display")
(cd "$scratch/work" && exec env QT_QPA_PLATFORM=xcb "$designer" > "$scratch/sq.out" 2> "$scratch/sq.err") &
pid=$!
# Until the box and both reasons are out (or the program has ended).
for ((i = 0; i < 3000; i++)); do
  grep -q '^Message box (warning) "Single Instance"' "$scratch/sq.err" \
    && grep -q 'runtime folder is not used for the link' "$scratch/sq.err" \
    && grep -q 'no private place for the link' "$scratch/sq.err" && break
  kill -0 $pid 2> /dev/null || break
  sleep 0.1
done
kill $pid $x 2> /dev/null
wait
INNER
  status=$?
  # The private /tmp goes with the namespace; the mount point stays empty.
  rmdir "$scratch/fresh-tmp" 2> /dev/null
  [ $status = 77 ] && { echo "designer squatted: skipped ($(tail -n 1 "$scratch/inner.out"))"; exit 77; }
  [ $status = 0 ] || fail "the run in the private /tmp: $(cat "$scratch/inner.out") (status $status)"
  count() { grep -cxF -- "$1" "$scratch/sq.err"; }
  [ "$(count "ipcServer: the runtime folder is not used for the link: /tmp/run: it belongs to user 65534")" = 1 ] \
    || fail "the runtime folder's owner is not said once"
  [ "$(count "ipcServer: no private place for the link: /tmp/designer-0: it belongs to user 65534")" = 1 ] \
    || fail "the squatted folder is not said once"
  [ "$(grep -c '^Message box (warning) "Single Instance": Starting the program again will open a second window' \
      "$scratch/sq.err")" = 1 ] || fail "the user was not told that the link is off"
  grep -qxF "no private place for the link: /tmp/designer-0: it belongs to user 65534" "$scratch/sq.err" \
    || fail "the box does not say why"
  grep -q 'ipcServer: listening' "$scratch/sq.err" && fail "a link was made in a folder of another user"
  ;;

install)
  cp "$data/collection/garden.mpn" "$scratch/work/"
  (cd "$scratch/work" && run_x first -install garden.mpn)
  status=$?
  [ $status = 0 ] || fail "install exited with $status, expected 0"
  # The link listened for the while, on the socket of the run's own display.
  first_sock=$(sed -n 's/^ipcServer: listening on //p' "$scratch/first.err")
  [[ "$first_sock" =~ ^$XDG_RUNTIME_DIR/designer-$(id -u)-x_3A[0-9]+\.sock$ ]] || fail "no socket: [$first_sock]"
  [ ! -e "$first_sock" ] || fail "the socket was left behind"
  expect_stderr first "ipcServer: listening on $first_sock" \
    "importCollection: installed $scratch/work/garden.mpn as $library/garden.mpn" \
    "ipcServer: server exiting."
  cmp -s "$data/collection/garden.mpn" "$library/garden.mpn" || fail "garden.mpn not copied into the library"
  grep -qxF "importCollection: installed $scratch/work/garden.mpn as $library/garden.mpn" "$log" \
    || fail "no install line in the log"
  # A second install keeps the first and gets a name of its own.
  (cd "$scratch/work" && run_x second garden.mpn)
  [ $? = 0 ] || fail "second install failed"
  [ "$(ls "$library" | grep -c '^garden.*\.mpn$')" = 2 ] || fail "second copy missing: $(ls "$library")"
  # Only the two collections and the log are left behind.
  left=$(cd "$HOME" && find . -type f | LC_ALL=C sort | tr '\n' ' ')
  [[ "$left" =~ ^\./Library/Tessellan/garden\.mpn\ \./Library/Tessellan/garden[0-9]+\.mpn\ \./Library/Tessellan/tslog\.txt\ $ ]] \
    || fail "unexpected files: $left"
  [ "$(ls -A "$scratch/work")" = "garden.mpn" ] || fail "files left in the start folder"
  ;;

one-shot-without-file)
  # "-t" and "-firmware" without a file: nothing is read from an empty list.
  (cd "$scratch/work" && run_x compile -t)
  status=$?
  [ $status = 0 ] || fail "-t alone exited with $status, expected 0"
  grep -qxF "Compile Failed no project named" "$log" || fail "no Compile Failed line"
  (cd "$scratch/work" && run_x firmware -firmware)
  status=$?
  [ $status = 0 ] || fail "-firmware alone exited with $status, expected 0"
  # No programmer here: the card cannot be mounted, which is said, and nothing is burned.
  grep -qF 'Message box (critical) "Flash Error": Please verify that the flash programmer is connected' "$log" \
    || fail "no Flash Error box"
  [ -z "$(ls -A "$scratch/work")" ] || fail "files left in the start folder"
  ;;

compile)
  # "-t": the project's cut program beside it, status 1, the very bytes the
  # command-line render tool writes for the same project.
  [ -x "${BOARDRENDER:-}" ] || fail "no boardrender"
  cp "$data/project/sample.mpc" "$scratch/work/fixture.mpc"
  (cd "$scratch/work" && run_x compile -t fixture.mpc)
  status=$?
  [ $status = 1 ] || fail "-t exited with $status, expected 1"
  [ -s "$scratch/work/fixture.cod" ] || fail "no fixture.cod"
  cmp -s "$data/project/sample.mpc" "$scratch/work/fixture.mpc" || fail "the project was changed"
  (cd "$scratch" && "$BOARDRENDER" --project work/fixture.mpc tool.png tool.cod > tool.out 2> tool.err) \
    || fail "boardrender failed: $(cat "$scratch/tool.err")"
  cmp "$scratch/tool.cod" "$scratch/work/fixture.cod" || fail "the program differs from the tool's"
  [ "$(ls -A "$scratch/work" | tr '\n' ' ')" = "fixture.cod fixture.mpc " ] \
    || fail "files left in the start folder: $(ls -A "$scratch/work")"
  # A project that is no project: nothing written, status 0.
  printf 'QELB\000\001\000' > "$scratch/work/bad.mpc"
  (cd "$scratch/work" && run_x bad -t bad.mpc)
  status=$?
  [ $status = 0 ] || fail "-t of a bad project exited with $status, expected 0"
  [ ! -e "$scratch/work/bad.cod" ] || fail "a program was written for a bad project"
  grep -qF 'Message box (critical) "Read Error": '"$scratch/work/bad.mpc: " "$log" || fail "no Read Error box"
  # The same unattended, with the boxes a user sees (QEL_TEST unset): a
  # damaged, a missing and an empty project each say why on standard error
  # and end at once (status 124 would be a box waiting for a click).
  : > "$scratch/work/empty.mpc"
  for p in bad missing empty; do
    (cd "$scratch/work" && timeout $patience bash "$xvfb_test" \
       env -u QEL_TEST QT_QPA_PLATFORM=xcb "$designer" -t $p.mpc > "$scratch/$p.out" 2> "$scratch/$p.err")
    status=$?
    [ $status = 0 ] || fail "-t of the $p project exited with $status, expected 0"
    grep -qF 'Message box (critical) "Read Error": '"$scratch/work/$p.mpc: " "$scratch/$p.err" \
      || fail "no Read Error on standard error for the $p project"
    [ ! -e "$scratch/work/$p.cod" ] || fail "a program was written for the $p project"
  done
  ;;

main-window-project)
  # The main window with the sample project open; a picture of the screen.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  mkdir -p "$scratch/a"
  cp "$data/project/sample.mpc" "$scratch/a/sample.mpc"
  shot=$artifacts/designer-main-window-project.png
  rm -f "$shot"
  (cd "$scratch/a" && timeout $patience bash "$xvfb_test" bash -c '
     QT_QPA_PLATFORM=xcb "$1" sample.mpc > "$4/a.out" 2> "$4/a.err" &
     pid=$!
     '"$close_once"'
     # The picture once the project is shown and the preview builder runs.
     wait_line "Starting Preview Generation" "$HOME/Library/Tessellan/tslog.txt" || { kill $pid; exit 90; }
     "$2" shoot "Tessellan - [sample.mpc]" "$3" 300 || { kill $pid; exit 91; }
     close_once "Tessellan - [sample.mpc]" || { kill $pid; exit 92; }
     wait $pid' bash "$designer" "$XWINDOWTOOL" "$shot" "$scratch")
  status=$?
  [ $status = 0 ] || fail "closing the main window: status $status, expected 0"
  [ -s "$shot" ] || fail "no picture of the main window"
  grep -qF "fileOpen: $scratch/a/sample.mpc" "$log" || fail "the project was not opened"
  # The preview builder starts once the project's first picture is shown.
  sed -n "\|fileOpen: $scratch/a/sample.mpc|,\$p" "$log" | grep -qx "Starting Preview Generation" \
    || fail "the preview builder did not start after the project opened"
  ;;

main-window)
  # The main window opens with its menus and toolbars; a picture of the
  # screen is kept; closing the window ends the program with status 0.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  mkdir -p "$scratch/a"
  shot=$artifacts/designer-main-window.png
  rm -f "$shot"
  (cd "$scratch/a" && timeout $patience bash "$xvfb_test" bash -c '
     QT_QPA_PLATFORM=xcb "$1" > "$4/a.out" 2> "$4/a.err" &
     pid=$!
     '"$close_once"'
     "$2" shoot Tessellan "$3" 300 || { kill $pid; exit 91; }
     close_once Tessellan || { kill $pid; exit 92; }
     wait $pid' bash "$designer" "$XWINDOWTOOL" "$shot" "$scratch")
  status=$?
  [ $status = 0 ] || fail "closing the main window: status $status, expected 0"
  [ -s "$shot" ] || fail "no picture of the main window"
  # Without a project the preview builder starts once the event loop runs.
  grep -qx "Starting Preview Generation" "$log" || fail "the preview builder did not start"
  # Closed, the program takes its socket away; the lock file stays.
  ls "$XDG_RUNTIME_DIR"/*.lock > /dev/null 2>&1 || fail "no lock file in the runtime folder"
  ! ls "$XDG_RUNTIME_DIR"/*.sock > /dev/null 2>&1 || fail "the socket was left behind"
  grep -q '/state/tb\|StandardToolbar' -r "$HOME/.config" 2> /dev/null || fail "no toolbar settings written at close"
  ;;

first-run)
  # scripts/run.sh without files, as a new user starts the program: the
  # shipped showcase, copied to the user's data folder, opens in the main
  # window. The installing and building are the build's own, done already:
  # a copy of the script runs beside steps that do nothing.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  source_root=$(realpath "$(dirname "$(realpath "$0")")/../../..")
  build=$(dirname "$(dirname "$designer")")
  mkdir -p "$scratch/tree/scripts"
  cp "$source_root/scripts/run.sh" "$scratch/tree/scripts/"
  for step in install-deps build; do printf '#!/usr/bin/env bash\n' > "$scratch/tree/scripts/$step.sh"; done
  sample=$HOME/.local/share/designer/sample.mpc
  shot=$artifacts/designer-first-run.png
  rm -f "$shot"
  (cd "$scratch/work" && timeout $patience bash "$xvfb_test" bash -c '
     BUILD_DIR=$5 QT_QPA_PLATFORM=xcb bash "$1" > "$4/a.out" 2> "$4/a.err" &
     pid=$!
     '"$close_once"'
     "$2" shoot "Tessellan - [sample.mpc]" "$3" 300 || { kill $pid; exit 91; }
     close_once "Tessellan - [sample.mpc]" || { kill $pid; exit 92; }
     wait $pid' bash "$scratch/tree/scripts/run.sh" "$XWINDOWTOOL" "$shot" "$scratch" "$build")
  status=$?
  [ $status = 0 ] || fail "closing the main window: status $status, expected 0"
  [ -s "$shot" ] || fail "no picture of the main window"
  cmp -s "$source_root/share/samples/Showcase.mpc" "$sample" || fail "the user's copy is not the shipped showcase"
  grep -qF "fileOpen: $sample" "$log" || fail "the showcase was not opened"
  ! grep -q 'Message box' "$log" || fail "a box was shown: $(grep 'Message box' "$log")"
  ;;

project-notices)
  # A project holding a constraint its points do not meet, named on the
  # command line and then handed over by a second start: each time the user
  # is told, once, naming the constraint. First as a user sees it (a box on
  # the screen, found by its title), then as a scripted run logs its boxes,
  # with their texts, counted once the program has ended.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  cp "$data/project/board-v10.mpc" "$scratch/work/first.mpc"
  cp "$data/project/board-v10.mpc" "$scratch/work/second.mpc"
  title="Constraints Not Applied"
  start_x
  (cd "$scratch/work" && exec env -u QEL_TEST QT_QPA_PLATFORM=xcb "$designer" first.mpc > "$scratch/a.out" 2> "$scratch/a.err") &
  xpid=$!
  "$XWINDOWTOOL" shoot "$title" "$artifacts/designer-notice-command-line.png" $patience \
    || fail "no \"$title\" box on the screen after the command line's project opened"
  "$XWINDOWTOOL" close "$title" > /dev/null && "$XWINDOWTOOL" gone "$title" $patience || fail "the box did not close"
  run_d b second.mpc
  status=$?
  [ $status = 0 ] || fail "the second start exited with $status, expected 0"
  "$XWINDOWTOOL" shoot "$title" "$artifacts/designer-notice-hand-over.png" $patience \
    || fail "no \"$title\" box on the screen after the hand-over"
  "$XWINDOWTOOL" close "$title" > /dev/null && "$XWINDOWTOOL" gone "$title" $patience || fail "the box did not close"
  "$XWINDOWTOOL" close 'Tessellan*' > /dev/null || fail "the main window could not be asked to close"
  wait_gone $xpid $patience || fail "the program did not end after its window was closed"
  wait $xpid
  status=$?
  xpid=
  [ $status = 0 ] || fail "the program exited with $status"

  # Scripted: the boxes go to the log, each answered at once.
  (cd "$scratch/work" && exec env QT_QPA_PLATFORM=xcb "$designer" first.mpc > "$scratch/a.out" 2> "$scratch/a.err") &
  xpid=$!
  line="Message box (warning) \"$title\": These constraints are not met by the points they tie, so they were not applied. They are kept as they were read and will be saved again:"
  wait_log "$line" || fail "no \"$title\" after the command line's project opened"
  run_d b second.mpc
  status=$?
  [ $status = 0 ] || fail "the second start exited with $status, expected 0"
  for ((i = 0; i < patience * 10; i++)); do
    [ "$(grep -cxF -- "$line" "$log")" = 2 ] && break
    sleep 0.1
  done
  "$XWINDOWTOOL" close 'Tessellan*' > /dev/null || fail "the main window could not be asked to close"
  wait_gone $xpid $patience || fail "the program did not end after its window was closed"
  wait $xpid
  xpid=
  [ "$(grep -cxF -- "$line" "$log")" = 2 ] || fail "\"$title\" was said $(grep -cxF -- "$line" "$log") times for two opens"
  [ "$(grep -A1 -xF -- "$line" "$log" | grep -cxF 'Horizontal distance from (0.02, 0.08)')" = 2 ] \
    || fail "the box does not name the constraint: $(grep -A1 -xF -- "$line" "$log")"
  stop_a
  # A one-shot compile has no event loop to show it from: said before it ends.
  # The board carves nothing: no program is written, status 0, the log says why.
  (cd "$scratch/work" && run_x compile -t first.mpc)
  status=$?
  [ $status = 0 ] || fail "-t exited with $status, expected 0 (the project carves nothing)"
  [ ! -e "$scratch/work/first.cod" ] || fail "-t wrote a program that carves nothing"
  grep -qxF "Compile Failed the project does no carving: no program was written" "$log" \
    || fail "-t did not log why it wrote nothing"
  [ "$(grep -cxF -- "$line" "$log")" = 1 ] || fail "-t said \"$title\" $(grep -cxF -- "$line" "$log") times"
  ;;

pattern-editor)
  # `designer FILE.ptn` and `designer FILE.mpw` open the pattern editor
  # with the file; closing it and then the main window ends the program.
  [ -x "${XWINDOWTOOL:-}" ] || fail "no xwindowtool"
  for f in Rosette.ptn Rosette.mpw; do
    mkdir -p "$scratch/$f.d"
    cp "$data/../../share/samples/$f" "$scratch/$f.d/$f"
    shot=$artifacts/designer-pattern-editor-${f#*.}.png
    rm -f "$shot"
    (cd "$scratch/$f.d" && timeout $patience bash "$xvfb_test" bash -c '
       QT_QPA_PLATFORM=xcb "$1" "$5" > "$4/a.out" 2> "$4/a.err" &
       pid=$!
       '"$close_once"'
       wait_line "fileOpen: $PWD/$5" "$HOME/Library/Tessellan/tslog.txt" || { kill $pid; exit 90; }
       "$2" shoot "Tessellan - [Rosette]" "$3" 300 || { kill $pid; exit 91; }
       "$2" close "Tessellan - [Rosette]" > /dev/null 2>&1 || { kill $pid; exit 92; }
       "$2" gone "Tessellan - [Rosette]" 300 || { kill $pid; exit 94; }
       close_once Tessellan || { kill $pid; exit 93; }
       wait $pid' bash "$designer" "$XWINDOWTOOL" "$shot" "$scratch" "$f")
    status=$?
    [ $status = 0 ] || fail "$f: status $status, expected 0"
    [ -s "$shot" ] || fail "$f: no picture of the pattern editor"
    grep -qF "fileOpen: $scratch/$f.d/$f" "$log" || fail "$f was not opened"
  done
  ;;

*)
  echo "unknown case $case_name"; exit 2 ;;
esac
echo "designer $case_name: passed"
