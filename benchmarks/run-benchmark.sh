#!/usr/bin/env bash
# Runs the extraction benchmark under Wine in a prefix of its own and prints the figures: each run of
# the full extraction is paired with a plain decode of the same stream into one file (alternated, so
# that both see the same machine), and the median of the pairs' ratios is the figure to watch. The pairs
# run twice: with no pending file operations, and with PENDING_ENTRIES deletions of other files pending.
# Each pair also runs the floor (the same files created and written from the same decoder by a plain walk of
# the container: no progress line, journal entry, overwrite check or pending-deletion check), and the median of
# extract / floor is printed beside extract / decode.
#   run-benchmark.sh BENCH_EXE STREAM WORK_DIR [PAIRS [PRODUCT_STREAM]]
# With PRODUCT_STREAM (the installer's own package): how long unpacking the uninstaller alone (group 1, what an
# upgrade of an older site does first) takes against unpacking everything; a small fraction is expected.
set -euo pipefail
bench=$1 stream=$2 work=$3 pairs=${4:-5} product=${5:-} pending_entries=${PENDING_ENTRIES:-500}
. "$(dirname "$0")/bench-prefix.sh" "$work"
out=$bench_out
win_stream="Z:${stream//\//\\}"

measure() {  # mode target [stream]: prints the bench line and leaves its seconds in $seconds
  rm -rf "$out"; mkdir -p "$out"; sync
  local line
  line=$(wine "$bench" "$1" "${3:-$win_stream}" "$2" 2>&1 >/dev/null | grep '^bench:' || true)
  echo "$line"
  [ -n "$line" ] || { echo "bench: $1 failed" >&2; exit 1; }
  seconds=${line#*seconds=}; seconds=${seconds%% *}
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure idle ''
for entries in 0 "$pending_entries"; do
  wine "$bench" pending "$entries" </dev/null >/dev/null 2>&1 || { echo "bench: setting the pending deletions failed" >&2; exit 1; }
  ratios=() extracts=() decodes=() floors=() floor_ratios=()
  for pair in $(seq "$pairs"); do
    # Every other pair in the reverse order, so that no mode always runs first; extract and floor side by side.
    order="extract floor decode"; [ $((pair % 2)) -eq 1 ] || order="decode floor extract"
    for mode in $order; do
      if [ "$mode" = decode ]; then measure decode 'C:\bench\whole.bin'; else measure "$mode" 'C:\bench'; fi
      printf -v "$mode" '%s' "$seconds"
    done
    extracts+=("$extract") decodes+=("$decode") floors+=("$floor")
    ratios+=("$(awk -v a="$extract" -v b="$decode" 'BEGIN { print a / b }')")
    floor_ratios+=("$(awk -v a="$extract" -v b="$floor" 'BEGIN { print a / b }')")
  done
  printf 'bench: pending_entries=%s median of %d pairs: extract seconds=%s decode seconds=%s ratio extract/decode=%.3f\n' \
    "$entries" "$pairs" "$(printf '%s\n' "${extracts[@]}" | median)" "$(printf '%s\n' "${decodes[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)"
  printf 'bench: pending_entries=%s median of %d pairs: floor seconds=%s ratio extract/floor=%.3f (load %s)\n' \
    "$entries" "$pairs" "$(printf '%s\n' "${floors[@]}" | median)" "$(printf '%s\n' "${floor_ratios[@]}" | median)" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
done
wine "$bench" pending 0 </dev/null >/dev/null 2>&1
# What each step installation mode adds to a file costs on its own, over the paths of the stream's files (in
# the extraction they come between decoding and writing, which makes each call to the server dearer).
rm -rf "$out"; mkdir -p "$out"
wine "$bench" steps "$win_stream" 'C:\bench' 2>&1 >/dev/null | grep '^bench:'
measure group1 'C:\bench'
start=$(date +%s.%N); xz --format=lzma -dc "$stream" > /dev/null; end=$(date +%s.%N)
echo "bench: xz-native seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')"
if [ -n "$product" ]; then
  win_product="Z:${product//\//\\}"
  measure extract 'C:\bench' "$win_product"; full=$seconds
  measure group1 'C:\bench' "$win_product"; uninstaller=$seconds
  echo "bench: product package uninstaller/full ratio=$(awk -v a="$uninstaller" -v b="$full" 'BEGIN { printf "%.3f", a / b }')"
fi
