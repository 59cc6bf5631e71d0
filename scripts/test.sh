#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${BUILD_DIR:-build}
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 1200 "$@"
