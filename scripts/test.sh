#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: first
# the plain build, then the AddressSanitizer + UndefinedBehaviorSanitizer
# build, then the threaded parts (the foundation and model tests) under
# ThreadSanitizer (QEL_SKIP_SANITIZERS=1 skips both sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
( cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 1500 )
if [ "${QEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan > /dev/null
  cmake --build --preset asan -j "$(nproc)"
  ctest --preset asan -j "$(nproc)"
  cmake --preset tsan > /dev/null
  cmake --build --preset tsan -j "$(nproc)"
  ctest --preset tsan -j "$(nproc)"
fi
