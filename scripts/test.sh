#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test under Wine. Extra arguments go to ctest.
# A failing test fails the run. Only test programs labelled wine-timing (tn_add_wine_test LABELS, for
# end-to-end programs that need Wine timing slack, tn_label_wine_test) are run a second time after a
# failure; each one that passes only then is named on a loud line of its own at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build=${BUILD_DIR:-build}
# One seed for the randomised command-line test per run, the same on a retry.
export TN_CMDLINE_SEED=${TN_CMDLINE_SEED:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
echo "test.sh: TN_CMDLINE_SEED=$TN_CMDLINE_SEED"
common=(--test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 1200)

status=0
ctest "${common[@]}" -LE wine-timing "$@" || status=1
failed_log=$build/Testing/Temporary/LastTestsFailed.log
if ! ctest "${common[@]}" --no-tests=ignore -L wine-timing "$@"; then
  first=$(sed -n 's/^[0-9]*://p' "$failed_log" | grep -v '^prefix\.' || true)
  if ctest "${common[@]}" --rerun-failed; then
    passed_on_retry=$first
  else
    status=1
    still=$(sed -n 's/^[0-9]*://p' "$failed_log" || true)
    passed_on_retry=$(comm -23 <(sort <<<"$first") <(sort <<<"$still"))
  fi
  for test in $passed_on_retry; do
    echo "!!!!!!!! PASSED ONLY ON RETRY: $test !!!!!!!!"
  done
fi
exit $status
