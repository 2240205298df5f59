#!/usr/bin/env bash
# Installs what is missing, builds, and starts the designer with any files
# given; without any, with the sample project open, so that a first run has
# a board to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
build=${BUILD_DIR:-build}
if [ $# = 0 ]; then
  # A copy of its own, so that saving it never changes the shipped one.
  sample=${XDG_DATA_HOME:-$HOME/.local/share}/designer/sample.mpc
  if [ ! -f "$sample" ]; then
    mkdir -p "$(dirname "$sample")"
    cp "$build/samples/sample.mpc" "$sample"
  fi
  set -- "$sample"
fi
exec "$build/bin/designer" "$@"
