#!/usr/bin/env bash
# A name already on the card: put refuses it unless told to replace it (the
# same name with another type letter is another file), and get refuses a
# file whose writing was cut off. Standard error is shown with standard
# output, and the files left in the scratch folder are listed.
set -u
tool=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
head -c 300 /dev/zero | tr '\0' 'a' > one.cod
head -c 5000 /dev/zero | tr '\0' 'b' > two.cod
"$tool" card.img format 2>&1
"$tool" card.img put one.cod 2>&1
cp card.img before.img
"$tool" card.img put two.cod one.cod 2>&1; echo "exit $?"
cmp -s card.img before.img && echo "image unchanged"
"$tool" card.img put --overwrite two.cod one.cod 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
"$tool" card.img get one.cod back.cod 2>&1
cmp -s two.cod back.cod && echo "same bytes"
"$tool" card.img put one.cod one.cod S 2>&1; echo "exit $?"
"$tool" card.img ls 2>&1
rm back.cod before.img
# A file whose size field was never written: on a fresh card the first
# file's header is the first block after the sector header, at sector 4
# (0x40000) + 1024, and the image file starts with a 16-byte head.
"$tool" cut.img format 2>&1
"$tool" cut.img put one.cod 2>&1
printf '\377\377\377\377' | dd of=cut.img bs=1 seek=$((16 + 0x40000 + 1024 + 60)) conv=notrunc 2>/dev/null
"$tool" cut.img ls 2>&1
"$tool" cut.img get one.cod unfinished.cod 2>&1; echo "exit $?"
# A size that fits the card but not the file's one block (10239 bytes):
# listed as damaged too, and refused.
printf '\000\000\047\377' | dd of=cut.img bs=1 seek=$((16 + 0x40000 + 1024 + 60)) conv=notrunc 2>/dev/null
"$tool" cut.img ls 2>&1
"$tool" cut.img get one.cod unfinished.cod 2>&1; echo "exit $?"
# The right size but no check word (a writer that stores the size first,
# cut off before the check word): it opens but does not read whole; listed
# as damaged like the others, and refused.
"$tool" cut.img format > /dev/null 2>&1
"$tool" cut.img put one.cod > /dev/null 2>&1
printf '\377\377\377\377' | dd of=cut.img bs=1 seek=$((16 + 0x40000 + 1024 + 56)) conv=notrunc 2>/dev/null
"$tool" cut.img ls 2>&1
"$tool" cut.img get one.cod unfinished.cod 2>&1; echo "exit $?"
ls
