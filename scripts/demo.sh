#!/usr/bin/env bash
# The main job: installs what is needed, builds, then runs an unattended installation into a private Wine
# prefix and prints the installer's output, its exit code and a summary of what it changed on the machine.
#   scripts/demo.sh [INSTALLER OPTIONS...]     (default options: -acceptEULA)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
build=$(realpath "${BUILD_DIR:-build}")
prefix=${DEMO_PREFIX:-$build/demo-prefix}
arch=${DEMO_ARCH:-win64}
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$prefix

echo "== Preparing a fresh $arch Wine prefix in $prefix"
bash tests/wine/prefix.sh template "$arch" "$build/wine"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix"; cp -a "$build/wine/template-$arch" "$prefix"
wine cmd /c exit </dev/null >/dev/null 2>&1

snapshot() {
  local out=$1
  wineserver -w
  (cd "$prefix/drive_c" && find . -path ./windows/Installer -prune -o -type f -printf '%p %s\n' | sort) >"$out.files"
  # Registry files, without the timestamps Wine writes on every key.
  for hive in system user; do sed -e 's/^\(\[.*\]\) [0-9]*$/\1/' -e '/^#time=/d' "$prefix/$hive.reg"; done >"$out.reg"
}
snapshot "$build/demo-before"

options=("$@"); [ ${#options[@]} -gt 0 ] || options=(-acceptEULA)
echo "== Running: TnSshServer-Inst.exe ${options[*]}"
set +e
wine "$build/TnSshServer-Inst.exe" "${options[@]}" </dev/null
code=$?
set -e
echo "== Exit code: $code"
snapshot "$build/demo-after"

echo "== Files added, removed or changed under C:\\"
diff "$build/demo-before.files" "$build/demo-after.files" | grep -E '^[<>]' | sed -e 's/^</  removed:/' -e 's/^>/  now:    /' || echo "  (none)"
echo "== Registry keys added or changed"
diff <(grep '^\[' "$build/demo-before.reg") <(grep '^\[' "$build/demo-after.reg") | grep -E '^[<>]' \
  | sed -e 's/^</  removed:/' -e 's/^>/  added:  /' || echo "  (no keys added or removed)"
echo "== Registry values changed: $(diff "$build/demo-before.reg" "$build/demo-after.reg" | grep -c '^>' || true) lines"
exit 0
