#!/usr/bin/env bash
# Writes tests/data/pictures with ImageMagick's convert, a writer of its own:
# small pictures in every format and common variant the image import reads
# (PNG, BMP, JPEG, GIF, XPM, the portable any-maps, XBM, ICO). The picture
# import's tests read them, and they seed its fuzz target. Run again only to
# change them:
#   scripts/make-test-pictures.sh
set -euo pipefail
out="$(dirname "$0")/../tests/data/pictures"
mkdir -p "$out"
cd "$out"
# A grey ramp with a darker disc in it, 16 x 12; a coloured one beside it.
grey=(-size 16x12 gradient:white-black -fill gray30 -draw "circle 8,6 8,2")
colour=(-size 16x12 gradient:orange-navy -fill seagreen -draw "circle 8,6 8,2")
# convert with the picture's options, no metadata (no dates) and the output last.
m() { convert "${@:1:$#-1}" -strip -define png:exclude-chunks=date,time "${@: -1}"; }
m "${grey[@]}" -colorspace Gray -depth 8 -define png:color-type=0 PNG:grey.png
m "${colour[@]}" -colors 16 PNG8:palette.png
m "${colour[@]}" PNG24:rgb.png
m "${colour[@]}" -depth 16 PNG48:rgb16.png
m "${colour[@]}" -alpha set -channel A -evaluate set 60% +channel PNG32:rgba.png
m "${colour[@]}" -interlace PNG PNG24:interlaced.png
m "${colour[@]}" BMP3:rgb24.bmp
m "${colour[@]}" -colors 16 -type Palette BMP3:palette.bmp
m "${colour[@]}" -colors 64 -type Palette -compress RLE BMP3:rle8.bmp
m "${grey[@]}" -monochrome BMP3:mono.bmp
m "${colour[@]}" -alpha set -channel A -evaluate set 60% +channel BMP:argb32.bmp
m "${colour[@]}" -quality 90 baseline.jpg
m "${colour[@]}" -quality 90 -interlace JPEG progressive.jpg
m "${grey[@]}" -colorspace Gray -quality 90 grey.jpg
m "${colour[@]}" -colors 32 picture.gif
m "${colour[@]}" -colors 32 -interlace GIF interlaced.gif
m "${colour[@]}" -colors 8 picture.xpm
m "${grey[@]}" -monochrome picture.pbm
m "${grey[@]}" -colorspace Gray picture.pgm
m "${colour[@]}" picture.ppm
m "${colour[@]}" -compress none plain.ppm
m "${grey[@]}" -monochrome picture.xbm
m "${colour[@]}" picture.ico
