#!/usr/bin/env bash
# The main job: installs what is needed, builds, then runs an unattended installation into a fresh private
# Wine prefix and prints the installer's output, its exit code with its meaning, and a summary of what the
# installation changed on the machine (files, system directory, shortcuts, services, registry).
#   scripts/demo.sh [INSTALLER OPTIONS...]     (default options: -acceptEULA -defaultSite)
#   DEMO_ARCH=win32 for a 32-bit prefix (default win64); DEMO_PREFIX=DIR for the prefix's folder.
#   scripts/demo.sh --window    the interactive installer: its window on your display when DISPLAY is set,
#                               otherwise screenshots of it taken on a virtual display (docs/screenshots/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
window=0
if [ "${1:-}" = --window ]; then
  window=1; shift
  if [ -z "${DISPLAY:-}" ]; then
    echo "== No DISPLAY: taking pictures of the installer window on a virtual display"
    exec scripts/screenshots.sh
  fi
fi
build=$(realpath "${BUILD_DIR:-build}")
prefix=${DEMO_PREFIX:-$build/demo-prefix}
arch=${DEMO_ARCH:-win64}
work=$build/demo
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$prefix
to_windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
snapshot() { wine "$build/testbin/tn-snapshot.exe" "$@" </dev/null; }

echo "== Preparing a fresh $arch Wine prefix in $prefix"
bash tests/wine/prefix.sh template "$arch" "$build/wine"
wineserver -k >/dev/null 2>&1 || true
rm -rf "$prefix" "$work"; mkdir -p "$work"; cp -a "$build/wine/template-$arch" "$prefix"
wine cmd /c exit </dev/null >/dev/null 2>&1
snapshot save "$(to_windows "$work/before.snapshot")"

options=("$@"); [ ${#options[@]} -gt 0 ] || [ "$window" = 1 ] || options=(-acceptEULA -defaultSite)
[ "$window" = 1 ] && echo "== The installer window is on display $DISPLAY: choose, then Install or Cancel"
echo "== Running: TnSshServer-Inst.exe ${options[*]}"
set +e
wine "$build/TnSshServer-Inst.exe" "${options[@]}" </dev/null
code=$?
set -e

# The meaning of the exit code, from the installer's own list (-help-codes).
wine "$build/TnSshServer-Inst.exe" -help-codes </dev/null 2>/dev/null | tr -d '\r' >"$work/codes.txt" || true
meaning() {
  local code=$1
  if [ "$code" -ge 1 ] && [ "$code" -le 63 ]; then
    local bit
    for bit in 1 4 8 16 32; do
      (( code & bit )) && grep -E "^ *$bit " "$work/codes.txt" | sed 's/^ */  warning /'
    done
  else
    grep -E "^ *$code " "$work/codes.txt" | sed 's/^ */  /'
  fi
  return 0
}
echo "== Exit code: $code"
meaning "$code"

snapshot diff "$(to_windows "$work/before.snapshot")" - >"$work/changes.txt" || true
tr -d '\r' <"$work/changes.txt" >"$work/changes.lf"
echo "== What the installation changed (full list: $work/changes.txt)"
awk '
  function shown(path) { return substr(path, length(installDir) + 1) }
  # The snapshot writes strings in double quotes with backslashes doubled.
  function unquoted(text,    out, i, c) {
    sub(/^REG_SZ "/, "", text); sub(/"$/, "", text)
    for (i = 1; i <= length(text); i++) {
      c = substr(text, i, 1)
      if (c == "\\") { i++; c = substr(text, i, 1) }
      out = out c
    }
    return out
  }
  function short(text) { return length(text) <= 150 ? text : substr(text, 1, 120) " ... (" length(text) " characters)" }
  # "+ ITEM = DESCRIPTION", "- ITEM = DESCRIPTION", "~ ITEM: OLD -> NEW"
  {
    sign = substr($0, 1, 1); rest = substr($0, 3)
    if (sign == "~") { at = index(rest, ": "); item = substr(rest, 1, at - 1); desc = substr(rest, at + 2) }
    else { at = index(rest, " = "); item = substr(rest, 1, at - 1); desc = substr(rest, at + 3) }
    n++; signs[n] = sign; items[n] = item; descs[n] = desc
    if (item ~ /\\Uninstall\\[^\\]+ : InstallDir$/ && sign == "+") {
      installDir = unquoted(desc) "\\"
    }
  }
  END {
    for (i = 1; i <= n; i++) {
      item = items[i]; desc = descs[i]; sign = signs[i]
      size = desc; sub(/^file /, "", size); sub(/ bytes.*/, " bytes", size)
      if (sign == "~") { changed[++nChanged] = item ": " short(desc); continue }
      if (sign == "-") { removed[++nRemoved] = item " = " short(desc); continue }
      if (item ~ /^[A-Z]:\\/) {
        if (item ~ /\.lnk$/) shortcuts[++nShortcuts] = item
        else if (item ~ /\\Start Menu\\/) shortcuts[++nShortcuts] = item "  (folder)"
        else if (tolower(item) ~ /\\windows\\(system32|syswow64)\\/) sysFiles[++nSystem] = item "  (" size ")"
        else if (installDir != "" && index(item, installDir) == 1) {
          if (item ~ /\\$/) { if (item != installDir) folders++; continue }
          files[++nFiles] = shown(item) "  (" size ")"; total += size + 0
        } else otherFiles[++nOtherFiles] = item "  (" size ")"
        continue
      }
      if (item ~ /^HKLM\\SYSTEM\\CurrentControlSet\\Services\\[^\\]+/) {
        name = item; sub(/^HKLM\\SYSTEM\\CurrentControlSet\\Services\\/, "", name)
        at = index(name, " : ")
        if (at == 0) { if (name !~ /\\/) services[++nServices] = name; continue }
        value = substr(name, at + 3); name = substr(name, 1, at - 1)
        if (value == "DisplayName" || value == "ImagePath" || value == "Start" || value == "ObjectName")
          serviceValues[name] = serviceValues[name] "\n      " value " = " desc
        continue
      }
      at = index(item, " : ")
      if (at == 0) keys[++nKeys] = item
      else values[++nValues] = item " = " short(desc)
    }
    if (installDir != "") {
      printf "Installation folder %s: %d files in %d folders, %d bytes\n", installDir, nFiles, folders + 1, total
      for (i = 1; i <= nFiles; i++) print "    " files[i]
    } else if (nFiles == 0) print "Installation folder: none registered"
    printf "System directory: %d files added\n", nSystem
    for (i = 1; i <= nSystem; i++) print "    " sysFiles[i]
    printf "Shortcuts: %d added\n", nShortcuts
    for (i = 1; i <= nShortcuts; i++) print "    " shortcuts[i]
    printf "Services: %d registered\n", nServices
    for (i = 1; i <= nServices; i++) print "    " services[i] serviceValues[services[i]]
    printf "Registry keys added: %d\n", nKeys
    for (i = 1; i <= nKeys; i++) print "    " keys[i]
    printf "Registry values added: %d\n", nValues
    for (i = 1; i <= nValues; i++) print "    " values[i]
    printf "Registry values changed: %d\n", nChanged
    for (i = 1; i <= nChanged; i++) print "    " changed[i]
    if (nOtherFiles) printf "Other files added: %d\n", nOtherFiles
    for (i = 1; i <= nOtherFiles; i++) print "    " otherFiles[i]
    printf "Removed: %d\n", nRemoved
    for (i = 1; i <= nRemoved; i++) print "    " removed[i]
  }
' "$work/changes.lf"
echo "(HKLM(32) and HKCR(32) are the 32-bit registry view of a 64-bit Windows.)"
exit 0
