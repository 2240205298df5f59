#!/usr/bin/env bash
# Installs what is missing, builds, and starts the designer with any files given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/bin/designer" "$@"
