# Sourced by the extraction benchmarks: the Wine prefix WORK_DIR/prefix made afresh for this run (so that
# nothing an earlier run left counts: its registry, pending deletions, files, a server still running), a
# 64-bit prefix unless WINEARCH says otherwise, and one wineserver kept alive for the whole run (started with
# output on /dev/null, so that Wine's background processes hold no pipe of ours), stopped at the end however
# the run ends. Sets WINEPREFIX and bench_out (the prefix's C:\bench, Unix path).
#   . bench-prefix.sh WORK_DIR
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$1/prefix
mkdir -p "$1"
if [ -d "$WINEPREFIX" ]; then
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
fi
wineboot -i >/dev/null 2>&1
wineserver -w
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
bench_out=$WINEPREFIX/drive_c/bench
