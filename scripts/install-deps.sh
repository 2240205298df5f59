#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing need.
# Safe to run again: apt-get skips what is already there. With --fuzz it
# also installs clang's sanitizer runtimes for the fuzz targets.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git
  # Qt 6: Core, Gui, Widgets, OpenGL widgets, Sql (SQLite), Network, Xml, Concurrent
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6sql6-sqlite
  # graphics
  libgl-dev libglu1-mesa-dev libgl1-mesa-dri
  # libraries
  zlib1g-dev libtommath-dev libdxflib-dev libhidapi-dev libeigen3-dev libpolyclipping-dev
  # tests and benchmarks (libboost-dev: Boost.Polygon's Voronoi builder, the
  # peer of the Voronoi benchmark only)
  googletest libgtest-dev libgmock-dev libbenchmark-dev libboost-dev
  # pictures from an independent writer for the pattern editor's image open
  imagemagick
  # headless GUI tests: a virtual X server for OpenGL views, fonts for text;
  # the desktop entry's check; `ss`, which shows what the program listens on
  # in its single-instance tests (their other user comes from util-linux's
  # setpriv, always installed)
  xvfb xauth fontconfig fonts-dejavu-core desktop-file-utils shared-mime-info iproute2
  # the desktop's own answer to "what is this file" (`xdg-mime query filetype`
  # asks `mimetype` outside a known desktop), checked after the install script
  xdg-utils libfile-mimeinfo-perl
  # the pattern library's tests: another program locking and reading a
  # collection file
  sqlite3
  # system calls seen from outside: a save's folder sync, and a start whose
  # every file open is slowed (the single-instance link under load)
  strace
  # an independent writer of drawing files, for the DXF import's tests
  python3-ezdxf
  # STL meshes from independent writers for the STL import's tests
  openscad admesh
  # an independent reader of the PDF manuals the build writes
  poppler-utils
  # the other compiler: a test compiles the bit stamp's unaligned vector
  # types with it (one compiler ignores alignment lowered by an alias)
  clang
)
if [ "${1:-}" = --fuzz ]; then
  PACKAGES+=(libclang-rt-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
