#!/usr/bin/env bash
# A Windows restart of a test prefix: every process and service ends, then the pending file operations,
# HKLM RunOnce, the LSA packages and the logon's Run keys (tn-restart.exe).
#   restart.sh PREFIX TESTBIN_DIR
set -uo pipefail
prefix=$1 testbin=$2
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
wineserver -k >/dev/null 2>&1 || true
wineserver -w >/dev/null 2>&1 || true
. "$(dirname "$0")/leftovers.sh"
end_leftover_processes "$prefix"
# Output to a file: the processes the restart starts would otherwise hold the caller's pipes open.
wine "$testbin/tn-restart.exe" </dev/null >"$prefix/restart.log" 2>&1
rc=$?
cat "$prefix/restart.log"
exit $rc
