#!/usr/bin/env bash
# Every command names a file by its name and type letter (9 unless given):
# put, get and rm find the same file. A project and a scan of one name are
# two files. One bit cleared in a project's type letter (0x39, "9", becomes
# 0x31, "1") makes it a file of type 1: put --overwrite of that name then
# puts a new project beside it, and get and rm take that new one, never the
# old one. On a fresh 1 MB card the first file's header is the first block
# after the sector header, at sector 4 (0x40000) + 1024, its type letter at
# byte 36 of it; the image file starts with a 16-byte head.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
head -c 300 /dev/zero | tr '\0' 'a' > old.cod
head -c 500 /dev/zero | tr '\0' 'b' > new.cod
head -c 700 /dev/zero | tr '\0' 's' > scan.scn
same() { cmp -s "$1" "$2" && echo "$3: the bytes of $1" || echo "$3: OTHER bytes than $1"; }
echo "-- a project and a scan of one name"
"$tool" card.img format > /dev/null
"$tool" card.img put old.cod x 2>&1
"$tool" card.img put scan.scn x S 2>&1
"$tool" card.img get x back 2>&1 && same old.cod back "get x"
"$tool" card.img get x back S 2>&1 && same scan.scn back "get x S"
"$tool" card.img rm x S 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
echo "-- a cleared bit in the type letter"
"$tool" card.img format > /dev/null
"$tool" card.img put old.cod x > /dev/null
printf '1' | dd of=card.img bs=1 seek=$((16 + 0x40000 + 1024 + 36)) conv=notrunc 2> /dev/null
"$tool" card.img ls 2>&1
"$tool" card.img get x back 2>&1; echo "exit $?"
"$tool" card.img put --overwrite new.cod x 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
"$tool" card.img get x back 2>&1 && same new.cod back "get x"
"$tool" card.img get x back 1 2>&1 && same old.cod back "get x 1"
"$tool" card.img rm x 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
"$tool" card.img rm x 2>&1; echo "exit $?"
