#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: first
# the plain build, then the AddressSanitizer + UndefinedBehaviorSanitizer
# build (QEL_SKIP_SANITIZERS=1 skips the second).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
( cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 600 )
if [ "${QEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan > /dev/null
  cmake --build --preset asan -j "$(nproc)"
  ctest --preset asan -j "$(nproc)"
fi
