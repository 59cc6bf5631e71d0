#!/usr/bin/env bash
# Runs one test program under Wine.
#   run-test.sh ARCH MODE NAME ROOT PROGRAM [ARGS...]
# MODE shared: in ROOT/shared-ARCH, which many tests use at once.
# MODE private: in a fresh copy of ROOT/template-ARCH (prefix.sh copy), removed afterwards (kept when
# TN_KEEP_PREFIX is set).
# Variables TN_* holding absolute Linux paths are handed to the program as Windows paths (Z:\...).
# In private mode a program that exits with 75 asks for a restart: the prefix is restarted (restart.sh)
# and the program runs again with TN_RESTART_PHASE one higher (0 on the first run; at most 5 restarts).
# 76 asks the same after tests had failed: the run then fails whatever the later phases find.
# 77 asks for a power cut first: the prefix's wineserver is killed (-k9) so that every registry change since
# its last save is lost, as a hive that was never flushed; then the restart as for 75. Wine saves the
# registry every 30 s and when its server ends normally, and RegFlushKey does nothing: this loses more than
# a power cut on Windows, where flushed keys survive.
# TN_PREFIX_SETUP (private mode): a script run as `SCRIPT start PREFIX` once the prefix is made and as
# `SCRIPT stop PREFIX` before it is removed (an e2e folder's prefix-setup.sh, e.g. a small drive).
# Windows appear on a virtual display (xvfb.sh): the shared prefix's own (prefix.sh), or in private mode one
# started for this run and stopped after the prefix's wineserver.
set -uo pipefail
source "$(dirname "$0")/no-write-override.sh"
arch=$1 mode=$2 name=$3 root=$4; shift 4
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/leftovers.sh"
if [ "$mode" = shared ]; then
  export WINEPREFIX=$root/shared-$arch
  xvfb_use "$root/shared-$arch.xvfb"
else
  export WINEPREFIX=$root/run-$name
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  xvfb_start "$root/run-$name.xvfb" || exit 1
  if ! bash "$(dirname "$0")/prefix.sh" copy "$arch" "$root" "$WINEPREFIX"; then
    echo "run-test.sh: copying the $arch prefix template $root/template-$arch to $WINEPREFIX failed; the test did not run"
    xvfb_stop "$root/run-$name.xvfb"
    rm -rf "$WINEPREFIX" "$root/run-$name.xvfb"
    exit 1
  fi
  # Start the prefix with output on /dev/null so its background processes do not hold our pipes.
  wine cmd /c exit </dev/null >/dev/null 2>&1
fi
prefix_setup=${TN_PREFIX_SETUP:-}
[ "$mode" = private ] && [ -n "$prefix_setup" ] && bash "$prefix_setup" start "$WINEPREFIX"
testbin=${TN_BIN_DIR:-}/testbin
to_windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
while IFS='=' read -r var value; do
  case $var in TN_*) [ "${value:0:1}" = / ] && export "$var=$(to_windows "$value")";; esac
done < <(env)
export TN_PREFIX_ARCH=$arch TN_TEST_PREFIX_LINUX=$WINEPREFIX
phase=0 failed_before=0
while :; do
  TN_RESTART_PHASE=$phase wine "$@"
  rc=$?
  [ "$rc" = 76 ] && failed_before=1
  [ "$mode" = private ] && { [ "$rc" = 75 ] || [ "$rc" = 76 ] || [ "$rc" = 77 ]; } && [ "$phase" -lt 5 ] || break
  if [ "$rc" = 77 ]; then
    echo "run-test.sh: power cut requested (phase $phase)"
    wineserver -k9 >/dev/null 2>&1 || true
  fi
  echo "run-test.sh: restart requested (phase $phase)"
  bash "$(dirname "$0")/restart.sh" "$WINEPREFIX" "$testbin" || { echo "run-test.sh: restart failed"; rc=1; break; }
  phase=$((phase + 1))
done
if [ "$failed_before" = 1 ] && [ "$rc" = 0 ]; then
  echo "run-test.sh: tests failed before a restart"
  rc=1
fi
if [ "$mode" = private ]; then
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  end_leftover_processes "$WINEPREFIX"
  xvfb_stop "$root/run-$name.xvfb"
  [ -n "$prefix_setup" ] && bash "$prefix_setup" stop "$WINEPREFIX"
  [ -n "${TN_KEEP_PREFIX:-}" ] || rm -rf "$WINEPREFIX" "$root/run-$name.xvfb"
fi
exit $rc
