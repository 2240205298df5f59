#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest: first
# the plain build, then clang's front end over the sources of that build
# that the fuzz build compiles too (GCC accepts some code that clang, the
# fuzz build's compiler, rejects; QEL_SKIP_CLANG=1 skips it), then the AddressSanitizer +
# UndefinedBehaviorSanitizer build, then the threaded parts (the foundation
# and model tests) under ThreadSanitizer (QEL_SKIP_SANITIZERS=1 skips both
# sanitizer builds).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
( cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 1500 )
if [ "${QEL_SKIP_CLANG:-0}" != 1 ]; then
  python3 scripts/clang-syntax.py "${BUILD_DIR:-build}" -j "$(nproc)"
fi
if [ "${QEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  cmake --preset asan > /dev/null
  cmake --build --preset asan -j "$(nproc)"
  ctest --preset asan -j "$(nproc)"
  cmake --preset tsan > /dev/null
  cmake --build --preset tsan -j "$(nproc)"
  ctest --preset tsan -j "$(nproc)"
fi
