#!/usr/bin/env bash
# Configures and builds everything into BUILD_DIR (default: build), with CMAKE_BUILD_PARALLEL_LEVEL jobs
# (default: one a processor; the sub-builds of the 64-bit programs take the same setting).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
if [ -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" >/dev/null
else
  cmake -S . -B "$build" -G Ninja --toolchain cmake/toolchain-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --build "$build" -j"$CMAKE_BUILD_PARALLEL_LEVEL"
