#!/usr/bin/env bash
# Runs the extraction benchmark under Wine in a prefix of its own and prints the figures.
#   run-benchmark.sh BENCH_EXE STREAM WORK_DIR [RUNS [PRODUCT_STREAM]]
# With PRODUCT_STREAM (the installer's own package), also how long unpacking the uninstaller alone (group 1,
# what an upgrade does first) takes against unpacking everything: it should be a small fraction.
set -euo pipefail
bench=$1 stream=$2 work=$3 runs=${4:-3} product=${5:-}
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$work/prefix
mkdir -p "$work"
if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1; wineserver -w
fi
# Started with output on /dev/null so that Wine's background processes hold no pipe of ours.
wine cmd /c exit </dev/null >/dev/null 2>&1
out=$WINEPREFIX/drive_c/bench
win_stream="Z:${stream//\//\\}"

measure() {  # mode target
  rm -rf "$out"; mkdir -p "$out"
  wine "$bench" "$1" "${3:-$win_stream}" "$2" 2>&1 >/dev/null | grep '^bench:'
}
seconds_of() { sed -n 's/.*seconds=\([0-9.]*\).*/\1/p'; }
for run in $(seq "$runs"); do
  measure idle ''
  measure extract 'C:\bench'
  measure decode 'C:\bench\whole.bin'
  measure group1 'C:\bench'
  start=$(date +%s.%N); xz --format=lzma -dc "$stream" > /dev/null; end=$(date +%s.%N)
  echo "bench: xz-native seconds=$(echo "$end - $start" | bc)"
  if [ -n "$product" ]; then
    win_product="Z:${product//\//\\}"
    full=$(measure extract 'C:\bench' "$win_product"); echo "$full (product package)"
    uninst=$(measure group1 'C:\bench' "$win_product"); echo "$uninst (product package)"
    echo "bench: product uninstaller/full ratio=$(echo "scale=3; $(seconds_of <<<"$uninst") / $(seconds_of <<<"$full")" | bc)"
  fi
done
wineserver -k
