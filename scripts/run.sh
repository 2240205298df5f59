#!/usr/bin/env bash
# Installs what is missing, builds, and starts the designer.
#
# Until the main window arrives, the designer shows a small stand-in window
# that lists the documents handed to it; it opens no boards yet. It needs a
# display: without one it runs under xvfb-run (a virtual display, from the
# package xvfb) when that is installed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
bin=${BUILD_DIR:-build}/bin/designer
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  if command -v xvfb-run > /dev/null; then
    echo "run.sh: no display: starting the designer under xvfb-run" >&2
    exec xvfb-run -a "$bin" "$@"
  fi
  echo "run.sh: the designer needs a display (set DISPLAY, or install xvfb and run it under xvfb-run)" >&2
  exit 1
fi
exec "$bin" "$@"
