#!/usr/bin/env bash
# Runs one test program under Wine.
#   run-test.sh ARCH MODE NAME ROOT PROGRAM [ARGS...]
# MODE shared: in ROOT/shared-ARCH, which many tests use at once.
# MODE private: in a fresh copy of ROOT/template-ARCH, removed afterwards (kept when TN_KEEP_PREFIX is set).
# Variables TN_* holding absolute Linux paths are handed to the program as Windows paths (Z:\...).
set -uo pipefail
arch=$1 mode=$2 name=$3 root=$4; shift 4
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
if [ "$mode" = shared ]; then
  export WINEPREFIX=$root/shared-$arch
else
  export WINEPREFIX=$root/run-$name
  WINEPREFIX=$WINEPREFIX wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"; cp -a "$root/template-$arch" "$WINEPREFIX"
  # Start the prefix with output on /dev/null so its background processes do not hold our pipes.
  wine cmd /c exit </dev/null >/dev/null 2>&1
fi
to_windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
while IFS='=' read -r var value; do
  case $var in TN_*) [ "${value:0:1}" = / ] && export "$var=$(to_windows "$value")";; esac
done < <(env)
export TN_PREFIX_ARCH=$arch TN_TEST_PREFIX_LINUX=$WINEPREFIX
wine "$@"
rc=$?
if [ "$mode" = private ]; then
  wineserver -k >/dev/null 2>&1 || true
  [ -n "${TN_KEEP_PREFIX:-}" ] || rm -rf "$WINEPREFIX"
fi
exit $rc
