#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest on the
# plain build (a unity build without the benchmarks or debug information:
# about half the compiling of a build file by file), then clang's front end
# over the sources of that build that the fuzz build compiles too (GCC
# accepts some code that clang, the fuzz build's compiler, rejects;
# QEL_SKIP_CLANG=1 skips it). QEL_SANITIZERS=1 then runs every test again on the
# AddressSanitizer + UndefinedBehaviorSanitizer build and the threaded parts
# (the foundation and model tests) under ThreadSanitizer: together about
# three times the plain build's time, too long for a small CI machine.
# Without it, the walks of the modifier editors and of the dialogs that hold
# a board (the tests labelled editor_walks) still run on that build, with
# only their two test programs built (in groups, as the plain build): a
# window that holds memory a render has freed fails them there, where the
# plain build may carry on unharmed. QEL_SKIP_WALKS=1 skips them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
CMAKE_ARGS="-DQEL_UNITY=ON -DQEL_BUILD_BENCH=OFF -DQEL_OPT_FLAGS=-O2 ${CMAKE_ARGS:-}" \
  bash scripts/build.sh
( cd "${BUILD_DIR:-build}" && ctest --output-on-failure -j "$(nproc)" --timeout 1500 )
if [ "${QEL_SKIP_CLANG:-0}" != 1 ]; then
  python3 scripts/clang-syntax.py "${BUILD_DIR:-build}" -j "$(nproc)"
fi
if [ "${QEL_SANITIZERS:-0}" = 1 ]; then
  cmake --preset asan > /dev/null
  cmake --build --preset asan -j "$(nproc)"
  ctest --preset asan -j "$(nproc)"
  cmake --preset tsan > /dev/null
  cmake --build --preset tsan -j "$(nproc)"
  ctest --preset tsan -j "$(nproc)"
elif [ "${QEL_SKIP_WALKS:-0}" != 1 ]; then
  cmake --preset asan -DQEL_UNITY=ON > /dev/null
  cmake --build --preset asan-walks -j "$(nproc)"
  ctest --preset asan-walks -j "$(nproc)"
fi
