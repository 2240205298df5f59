#!/usr/bin/env bash
# Installs what is missing, builds, and starts the designer with any files
# given; without any, with the sample project open, so that a first run has
# a board to look at.
#
# The designer needs a display: without one it runs under xvfb-run (a virtual
# display, from the package xvfb) when that is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CMAKE_ARGS="-DQEL_UNITY=ON ${CMAKE_ARGS:-}" bash scripts/build.sh
build=${BUILD_DIR:-build}
if [ $# = 0 ]; then
  # A copy of its own, so that saving it never changes the shipped one.
  sample=${XDG_DATA_HOME:-$HOME/.local/share}/designer/sample.mpc
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    cp "$build/samples/Showcase.mpc" "$sample"
  fi
  set -- "$sample"
fi
bin=$build/bin/designer
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  if command -v xvfb-run > /dev/null; then
    echo "run.sh: no display: starting the designer under xvfb-run" >&2
    exec xvfb-run -a "$bin" "$@"
  fi
  echo "run.sh: the designer needs a display (set DISPLAY, or install xvfb and run it under xvfb-run)" >&2
  exit 1
fi
exec "$bin" "$@"
