#!/usr/bin/env bash
# Runs the extraction benchmark under Wine in a prefix of its own and prints the figures: each run of
# the full extraction is paired with a plain decode of the same stream into one file (alternated, so
# that both see the same machine), and the median of the pairs' ratios is the figure to watch. The pairs
# run twice: with no pending file operations, and with PENDING_ENTRIES deletions of other files pending.
#   run-benchmark.sh BENCH_EXE STREAM WORK_DIR [PAIRS]
set -euo pipefail
bench=$1 stream=$2 work=$3 pairs=${4:-5} pending_entries=${PENDING_ENTRIES:-500}
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$work/prefix
mkdir -p "$work"
if [ ! -d "$WINEPREFIX" ]; then
  wineboot -i >/dev/null 2>&1; wineserver -w
fi
# One server for the whole run (started with output on /dev/null, so that Wine's background processes
# hold no pipe of ours), stopped at the end however the run ends.
wineserver -p </dev/null >/dev/null 2>&1
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine cmd /c exit </dev/null >/dev/null 2>&1
out=$WINEPREFIX/drive_c/bench
win_stream="Z:${stream//\//\\}"

measure() {  # mode target: prints the bench line and leaves its seconds in $seconds
  rm -rf "$out"; mkdir -p "$out"; sync
  local line
  line=$(wine "$bench" "$1" "$win_stream" "$2" 2>&1 >/dev/null | grep '^bench:' || true)
  echo "$line"
  [ -n "$line" ] || { echo "bench: $1 failed" >&2; exit 1; }
  seconds=${line#*seconds=}; seconds=${seconds%% *}
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure idle ''
for entries in 0 "$pending_entries"; do
  wine "$bench" pending "$entries" </dev/null >/dev/null 2>&1 || { echo "bench: setting the pending deletions failed" >&2; exit 1; }
  ratios=() extracts=() decodes=()
  for pair in $(seq "$pairs"); do
    measure extract 'C:\bench'; extracts+=("$seconds"); extract=$seconds
    measure decode 'C:\bench\whole.bin'; decodes+=("$seconds")
    ratios+=("$(awk -v a="$extract" -v b="$seconds" 'BEGIN { print a / b }')")
  done
  printf 'bench: pending_entries=%s median of %d pairs: extract seconds=%s decode seconds=%s ratio extract/decode=%.3f\n' \
    "$entries" "$pairs" "$(printf '%s\n' "${extracts[@]}" | median)" "$(printf '%s\n' "${decodes[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
done
wine "$bench" pending 0 </dev/null >/dev/null 2>&1
measure group1 'C:\bench'
start=$(date +%s.%N); xz --format=lzma -dc "$stream" > /dev/null; end=$(date +%s.%N)
echo "bench: xz-native seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
