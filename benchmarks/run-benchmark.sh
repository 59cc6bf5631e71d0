#!/usr/bin/env bash
# Runs the extraction benchmark under Wine in a prefix of its own and prints the figures.
#   run-benchmark.sh BENCH_EXE STREAM WORK_DIR [RUNS]
set -euo pipefail
bench=$1 stream=$2 work=$3 runs=${4:-3}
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
  wine "$bench" "$1" "$win_stream" "$2" 2>&1 >/dev/null | grep '^bench:'
}
for run in $(seq "$runs"); do
  measure idle ''
  measure extract 'C:\bench'
  measure decode 'C:\bench\whole.bin'
  measure group1 'C:\bench'
  start=$(date +%s.%N); xz --format=lzma -dc "$stream" > /dev/null; end=$(date +%s.%N)
  echo "bench: xz-native seconds=$(echo "$end - $start" | bc)"
done
wineserver -k
