#!/usr/bin/env bash
# Wine prefixes for the tests.
#   prefix.sh template ARCH ROOT   make ROOT/template-ARCH once (ARCH: win64 or win32)
#   prefix.sh shared ARCH ROOT     make ROOT/shared-ARCH afresh from the template and keep its server running
#   prefix.sh stop ARCH ROOT       stop and remove ROOT/shared-ARCH
# The shared prefix has a virtual display of its own (xvfb.sh, recorded in ROOT/shared-ARCH.xvfb) for as long
# as its server runs.
set -euo pipefail
action=$1 arch=$2 root=$3
. "$(dirname "$0")/xvfb.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
template=$root/template-$arch
case $action in
  template)
    if [ -f "$template/.ready-3" ]; then exit 0; fi
    rm -rf "$template"; mkdir -p "$root"
    if [ "$arch" = win32 ]; then export WINEARCH=win32; else export WINEARCH=win64; fi
    # Output to a file: Wine's background processes would otherwise hold the caller's pipe open.
    WINEPREFIX=$template wineboot -i </dev/null >"$root/template-$arch.log" 2>&1
    # Windows always lists its own authentication package; a new Wine prefix has no such value.
    WINEPREFIX=$template wine reg add 'HKLM\SYSTEM\CurrentControlSet\Control\Lsa' /v 'Authentication Packages' \
      /t REG_MULTI_SZ /d msv1_0 /f </dev/null >>"$root/template-$arch.log" 2>&1
    # No window manager runs on the test display: with Wine's windows managed, every hidden or closed window
    # waits two seconds for a window manager to withdraw it.
    WINEPREFIX=$template wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
      </dev/null >>"$root/template-$arch.log" 2>&1
    WINEPREFIX=$template wineserver -w
    touch "$template/.ready-3"
    ;;
  shared)
    shared=$root/shared-$arch
    WINEPREFIX=$shared wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$shared wineserver -w >/dev/null 2>&1 || true
    xvfb_start "$shared.xvfb"
    rm -rf "$shared"; cp -a "$template" "$shared"
    WINEPREFIX=$shared wineserver -p </dev/null >/dev/null 2>&1
    WINEPREFIX=$shared wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    shared=$root/shared-$arch
    WINEPREFIX=$shared wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$shared wineserver -w >/dev/null 2>&1 || true
    xvfb_stop "$shared.xvfb"
    [ -n "${TN_KEEP_PREFIX:-}" ] || rm -rf "$shared" "$shared.xvfb"
    ;;
esac
