#!/bin/bash
# Writes the meshes that the STL import is tested on, made by programs of
# other authors: openscad writes them as STL text and binary; admesh writes
# a binary copy of one and reports the facet count and box of each.
# Usage: make-meshes.sh OUTDIR. Without openscad or admesh nothing is made
# (the tests that need the meshes then skip).
set -eu
out=$1
mkdir -p "$out"
cd "$out"
rm -f ./*.stl ./*.report
if ! command -v openscad >/dev/null || ! command -v admesh >/dev/null; then
  echo "openscad or admesh is not installed: no meshes made" >&2
  exit 0
fi

cat > sphere.scad <<'SCAD'
sphere(r = 10, $fn = 48);
SCAD
# The same sphere in inches.
cat > sphere-inches.scad <<'SCAD'
scale(1 / 25.4) sphere(r = 10, $fn = 48);
SCAD
cat > torus.scad <<'SCAD'
rotate_extrude($fn = 48) translate([12, 0, 0]) circle(r = 4, $fn = 24);
SCAD
cat > roundbox.scad <<'SCAD'
minkowski() { cube([20, 12, 6], center = true); sphere(r = 2, $fn = 16); }
SCAD
# A millimetre model with rings of corners every quarter inch (6.35 mm).
cat > rings.scad <<'SCAD'
rotate_extrude($fn = 40) polygon([[0, 0], [10, 0], [12, 6.35], [10, 12.7], [12, 19.05], [10, 25.4], [0, 25.4]]);
SCAD
# Letters with holes (A, 8) and an island in a hole (the 8's bars).
cat > text.scad <<'SCAD'
linear_extrude(height = 5) text("A8", size = 20, font = "DejaVu Sans:style=Bold");
SCAD
# Far from the origin: a sphere at x = 10^6, and (below) a terrain block of
# a kilometre square with its bottom at 50 m, moved by admesh to coordinates
# of the kind georeferenced terrain has (500 km east, 5,400 km north).
cat > sphere-far.scad <<'SCAD'
translate([1000000, 0, 0]) sphere(r = 20, $fn = 60);
SCAD
# Far from the origin in z: a sphere at z = 10^6 and a ring at z = 5 * 10^6,
# where single precision keeps heights to 1/16 and 1/2.
cat > sphere-z1e6.scad <<'SCAD'
translate([0, 0, 1000000]) sphere(r = 20, $fn = 60);
SCAD
cat > torus-z5e6.scad <<'SCAD'
translate([0, 0, 5000004]) rotate_extrude($fn = 48) translate([12, 0, 0]) circle(r = 4, $fn = 24);
SCAD
awk 'BEGIN { for (j = 0; j < 41; j++) { s = ""; for (i = 0; i < 41; i++)
  s = s sprintf("%.2f ", 200 + 150 * sin(i * 0.21) * cos(j * 0.17) + 48 * sin(i * 0.53 + j * 0.31)); print s } }' \
  > terrain.dat
cat > terrain.scad <<'SCAD'
scale([25, 25, 1]) surface(file = "terrain.dat");
SCAD

make() { # name format
  openscad --export-format "$2" -o "$1.stl" "$1.scad" >/dev/null 2>&1
}
make sphere asciistl
cp sphere.scad sphere-bin.scad
make sphere-bin binstl
make sphere-inches binstl
make torus asciistl
make roundbox binstl
make rings binstl
make text asciistl || rm -f text.stl # no font: the text mesh is left out
make sphere-far binstl
make terrain binstl
make sphere-z1e6 binstl
make torus-z5e6 binstl
admesh --write-binary-stl=sphere-admesh.stl sphere.stl >/dev/null
admesh --translate=500000,5400000,50 --write-binary-stl=terrain-utm.stl terrain.stl >/dev/null
for f in ./*.stl; do
  admesh "$f" > "${f%.stl}.report"
done
