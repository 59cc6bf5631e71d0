#!/usr/bin/env bash
# The committed memory of the package extraction: each stream is extracted in full (bench_extraction extract)
# while the process's private anonymous memory (VmData of its Linux process: what Wine has committed) is
# sampled; the largest sample is the figure. The dictionary the stream's header names is allocated whole.
# Wine's own counters (the benchmark's peak_private) count only the pages written, not what is committed.
#   extraction-memory.sh BENCH_EXE WORK_DIR STREAM...
set -euo pipefail
bench=$1 work=$2; shift 2
. "$(dirname "$0")/bench-prefix.sh" "$work"
out=$bench_out
for stream in "$@"; do
  dictionary=$(od -An -tu4 -j1 -N4 "$stream" | tr -d ' ')
  rm -rf "$out"; mkdir -p "$out/TermInfo"
  wine "$bench" extract "Z:${stream//\//\\}" 'C:\bench' </dev/null >/dev/null 2>&1 &
  runner=$! peak=0
  while kill -0 "$runner" 2>/dev/null; do
    for pid in $(pgrep -f 'bench_extraction.exe extract' || true); do
      data=$(awk '/^VmData/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      [ -n "$data" ] && [ "$data" -gt "$peak" ] && peak=$data
    done
    sleep 0.002
  done
  wait "$runner" || { echo "bench: extracting $stream failed" >&2; exit 1; }
  echo "bench: memory stream=$(basename "$stream") dictionary=$dictionary committed_peak_kib=$peak"
done
