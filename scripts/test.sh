#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Extra arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${BUILD_DIR:-build}
# A test that fails is run once more: Wine under a fully loaded machine is sometimes slower than the
# time limits inside a few end-to-end tests. A failure that repeats fails the run.
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 1200 --repeat until-pass:2 "$@"
