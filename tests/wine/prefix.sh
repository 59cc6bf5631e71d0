#!/usr/bin/env bash
# Wine prefixes for the tests.
#   prefix.sh template ARCH ROOT   make ROOT/template-ARCH once (ARCH: win64 or win32)
#   prefix.sh copy ARCH ROOT DIR   make DIR a fresh copy of the template
#   prefix.sh shared ARCH ROOT     make ROOT/shared-ARCH afresh from the template and keep its server running
#   prefix.sh stop ARCH ROOT       stop and remove ROOT/shared-ARCH
#   prefix.sh check ARCH ROOT      fail when the template is no longer as it was made (and have it made again)
#
# A copy shares (hard-links) the template's files that are byte for byte Wine's own installed DLLs, programs
# and tables (listed in ROOT/template-ARCH.shared), which Wine never writes in a prefix, and which are
# read-only, so that a write into one fails (no-write-override.sh); every other file gets a copy of its own
# (ROOT/template-ARCH.copied), since Wine rewrites registry files and overwritten files in place. ROOT/template-ARCH.md5 holds the checksums of every file as made, for the check.
# The shared prefix has a virtual display of its own (xvfb.sh, recorded in ROOT/shared-ARCH.xvfb) for as long
# as its server runs.
set -euo pipefail
source "$(dirname "$0")/no-write-override.sh"
action=$1 arch=$2 root=$(realpath -m "$3")
. "$(dirname "$0")/xvfb.sh"
. "$(dirname "$0")/leftovers.sh"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d LC_ALL=C
template=$root/template-$arch
ready=$template.ready
# What the template was made by: a template of another Wine or of an earlier form of this script is made again.
made_by="$(wine --version), unmanaged windows, shared files read-only, Wine's fonts"
scripts=$(dirname "$0")

copy_template() {  # destination
  rm -rf "$1"
  cp -al "$template" "$1"
  (cd "$template" && xargs -d '\n' -a "$template.copied" cp -a --parents --remove-destination -t "$1")
}

case $action in
  template)
    if [ -f "$ready" ] && [ "$(cat "$ready")" = "$made_by" ]; then exit 0; fi
    rm -rf "$template" "$template".{shared,copied,md5,ready}; mkdir -p "$root"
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
    # Windows has its fonts in its Fonts folder; this Wine finds its own (fonts-wine: Tahoma, the dialog font,
    # and Marlett, the caption buttons' symbols) only there.
    cp /usr/share/wine/fonts/*.ttf "$template/drive_c/windows/Fonts/"
    python3 "$scripts/wine-own-files.py" "$template" > "$template.shared"
    (cd "$template" && xargs -d '\n' -a "$template.shared" chmod a-w)
    (cd "$template" && find . -type f -printf '%P\n' | sort | comm -23 - "$template.shared") > "$template.copied"
    (cd "$template" && find . -type f -print0 | sort -z | xargs -0 md5sum) > "$template.md5"
    echo "$made_by" > "$ready"
    ;;
  copy)
    copy_template "$(realpath -m "$4")"
    ;;
  shared)
    shared=$root/shared-$arch
    WINEPREFIX=$shared wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$shared wineserver -w >/dev/null 2>&1 || true
    xvfb_start "$shared.xvfb"
    copy_template "$shared"
    WINEPREFIX=$shared wineserver -p </dev/null >/dev/null 2>&1
    WINEPREFIX=$shared wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    shared=$root/shared-$arch
    WINEPREFIX=$shared wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$shared wineserver -w >/dev/null 2>&1 || true
    end_leftover_processes "$shared"
    xvfb_stop "$shared.xvfb"
    [ -n "${TN_KEEP_PREFIX:-}" ] || rm -rf "$shared" "$shared.xvfb"
    ;;
  check)
    [ -f "$template.md5" ] || { echo "prefix.sh: $template has no checksums"; exit 1; }
    if ! changed=$(cd "$template" && md5sum --quiet -c "$template.md5" 2>&1); then
      echo "prefix.sh: $template changed since it was made; a test wrote into a file its prefix shares with it:"
      echo "$changed"
      rm -f "$ready"
      echo "prefix.sh: the template is made afresh by the next run"
      exit 1
    fi
    echo "prefix.sh: $template unchanged ($(wc -l < "$template.shared") shared files)"
    ;;
esac
