#!/usr/bin/env bash
# The bits of the sample project's program, as cutdump reads them: every
# carving's bit is a standard one, known by its name. (The project case
# compares the render's standard error.)
#
# The expected entries are worked out from the bit table of the format, at
# the sample's 100 cells per inch (diameter = 100 x width, halves away from
# zero; the two further diameters 100 x 0.0 and 100 x 99.0):
#   back face, the drill's 1/8 in straight bit: 13, code 0x2000, use 7
#   top face, the edge rout without a bit:      13 (0.125 in), code 0, use 4
#   top face, the outlines' 1/8 in ballnose:    13, code 8, use 3
#   top face, the relief's 1/16 in pattern bit: 6 (6.25), code 1, use 1
# Read without the standard bits, both ballnose bits became the 1/16 in one
# (6 cells).
set -u
tool=$1
cutdump=$(dirname "$tool")/cutdump
data=$(cd "$(dirname "$0")/../../../tests/data" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$tool" --project "$data/project/sample.mpc" "$tmp/top.png" "$tmp/sample.cut" > /dev/null 2>&1 || echo "boardrender failed"
"$cutdump" "$tmp/sample.cut" | grep -E "LoadWood|BitHeader|BitEntry|LoadBit" | sed 's/^@[0-9]* //'
