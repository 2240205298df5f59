#!/usr/bin/env bash
# Every save's rename is followed by a sync of the folder it renamed in, so
# that the new entry outlasts a power cut: the system calls of a save, as
# strace sees them, show the rename, then the folder opened and synced.
#
#   folder-sync.sh <foundation_tests>
set -uo pipefail
tests=$1
command -v strace > /dev/null || { echo "no strace: skipped"; exit 77; }
# A container may forbid tracing.
strace -qq -o /dev/null true 2> /dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
# LeakSanitizer cannot run under a tracer.
export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat,fsync,rename,renameat,renameat2,close -o "$log" \
  "$tests" --gtest_filter='SafeFileTest.ReplacesTheTargetKeepingItsPermissionsAndLeavesNoTemporary' > /dev/null \
  || { echo "FAILED: the save test itself failed"; exit 1; }
awk '
  # rename("<folder>/.out.bin.<hex>.part", "<folder>/out.bin") = 0
  /rename(at2?)?\(.*\.part", .*= 0$/ {
    match($0, /"[^"]*"\) = 0$|"[^"]*", [^,]*\) = 0$/)
    target = $0; sub(/.*, (AT_FDCWD, )?"/, "", target); sub(/".*/, "", target)
    folder = target; sub(/\/[^\/]*$/, "", folder)
    pid[folder] = $1; pending[folder] = 1; renames++
    next
  }
  /openat\(.*O_DIRECTORY.* = [0-9]+$/ {
    path = $0; sub(/^[^"]*"/, "", path); sub(/".*/, "", path)
    if ((path in pending) && pending[path] == 1 && pid[path] == $1) { fd = $NF; dirfd[$1 " " fd] = path }
    next
  }
  /fsync\([0-9]+\) += 0$/ {
    fd = $0; sub(/.*fsync\(/, "", fd); sub(/\).*/, "", fd)
    key = $1 " " fd
    if (key in dirfd) { pending[dirfd[key]] = 2; synced++ }
  }
  END {
    for (f in pending) if (pending[f] != 2) { print "FAILED: no folder sync after a rename in " f; exit 1 }
    if (renames < 2) { print "FAILED: the test made " renames + 0 " saves, expected at least 2"; exit 1 }
    print "renames " renames ", folder syncs " synced
  }' "$log"
