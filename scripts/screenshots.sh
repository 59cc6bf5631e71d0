#!/usr/bin/env bash
# Pictures of the installer's windows in their main states (fresh machine, an upgrade of an installed site,
# the package contents, the rename prompt), taken under a virtual display in a private Wine prefix and
# saved as PNG files in docs/screenshots/ (SHOTS_DIR=... for another folder).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >/dev/null
build=$(realpath "${BUILD_DIR:-build}")
shots=$(realpath -m "${SHOTS_DIR:-docs/screenshots}")
arch=${SHOTS_ARCH:-win64}
prefix=$build/screenshots-prefix
mkdir -p "$shots"
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$prefix
. tests/wine/xvfb.sh
bash tests/wine/prefix.sh template "$arch" "$build/wine"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix"; cp -a "$build/wine/template-$arch" "$prefix"
xvfb_start "$prefix.xvfb"
trap 'wineserver -k >/dev/null 2>&1 || true; xvfb_stop "$prefix.xvfb"; rm -rf "$prefix" "$prefix.xvfb"' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
to_windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
# The tool brings each window into its state and asks for its picture; import takes it from the display.
wine "$build/testbin/tn-window-shots.exe" "$(to_windows "$build/TnSshServer-Inst.exe")" "$(to_windows "$shots")" \
    </dev/null | while read -r word name geometry; do
  geometry=${geometry%$'\r'}
  if [ "$word" = shot ]; then
    timeout 30 import -silent -window root -crop "$geometry" +repage "$shots/$name.tmp.png" || echo "screenshots.sh: import failed for $name"
    mv "$shots/$name.tmp.png" "$shots/$name"
    echo "screenshots.sh: $shots/$name"
  else
    echo "$word $name $geometry"
  fi
done
