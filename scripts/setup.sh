#!/usr/bin/env bash
# Installs what the build and the tests need on a fresh Debian 12 machine. Prints one line a step; the
# package manager's full output goes to the log (SETUP_LOG, default build/setup.log).
set -euo pipefail
cd "$(dirname "$0")/.."
packages=(wine wine32:i386 wine64 g++-mingw-w64-i686 g++-mingw-w64-x86-64 mingw-w64-i686-dev
          mingw-w64-x86-64-dev lzma-dev xz-utils cmake ninja-build g++ googletest ncurses-base ncurses-term
          xvfb xauth imagemagick fonts-wine python3 python3-yaml python3-jsonschema openssl osslsigncode
          mingw-w64-tools libwine-dev ansible ansible-lint)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -gt 0 ] || exit 0

log=${SETUP_LOG:-${BUILD_DIR:-build}/setup.log}
mkdir -p "$(dirname "$log")"
: >"$log"
sudo_cmd=""; [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
step() {
  local what=$1; shift
  echo "setup: $what"
  echo "== $what: $*" >>"$log"
  if ! "$@" >>"$log" 2>&1 </dev/null; then
    echo "setup: failed: $what; the last lines of $log:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
}
step "enabling the i386 architecture" $sudo_cmd dpkg --add-architecture i386
step "updating the package lists" $sudo_cmd apt-get update
step "installing ${missing[*]}" \
     $sudo_cmd env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done (log: $log)"
