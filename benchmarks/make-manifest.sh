#!/usr/bin/env bash
# Writes a package manifest of about TARGET bytes of real binaries (Wine's own DLLs), laid out like the
# product's package: a group-1 entry first, groups 4 and 2 next, pairs of 32-bit/64-bit builds under one
# name, and the rest for both platforms.
#   make-manifest.sh OUTPUT [TARGET_BYTES]
set -euo pipefail
out=$1 target=${2:-48600000}
dir32=/usr/lib/i386-linux-gnu/wine/i386-windows
dir64=/usr/lib/x86_64-linux-gnu/wine/x86_64-windows
total=0
{
  n=0
  for name in $(cd "$dir32" && ls | sort); do
    [ -f "$dir32/$name" ] && [ -f "$dir64/$name" ] || continue
    size32=$(stat -c %s "$dir32/$name") size64=$(stat -c %s "$dir64/$name")
    [ $((total + size32 + size64)) -le "$target" ] || continue
    case $n in
      0) printf '%s\t1\tboth\t%s\n' "$name" "$dir32/$name"; total=$((total + size32));;
      1) printf '%s\t4\tboth\t%s\n' "$name" "$dir32/$name"; total=$((total + size32));;
      2) printf '%s\t2\tboth\t%s\n' "$name" "$dir32/$name"; total=$((total + size32));;
      *)
        if [ $((n % 8)) -eq 3 ]; then
          printf '%s\t16\t0x01\t%s\n%s\t16\t0x02\t%s\n' "$name" "$dir32/$name" "$name" "$dir64/$name"
        else
          printf '%s\t16\tboth\t%s\nx64-%s\t16\tboth\t%s\n' "$name" "$dir32/$name" "$name" "$dir64/$name"
        fi
        total=$((total + size32 + size64));;
    esac
    n=$((n + 1))
    [ $total -lt $((target - target / 200)) ] || break
  done
} > "$out"
echo "manifest: $(wc -l < "$out") entries, $total bytes" >&2
