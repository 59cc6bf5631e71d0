#!/usr/bin/env bash
# Wall time of a fresh unattended installation of the default site and of its removal through the
# uninstall entry, under Wine, each in a fresh copy of the template prefix; the median of RUNS runs, and
# the median time of each step, measured from the console lines as they arrive (a line is printed when
# its step begins, so a step lasts until the next line).
# Each run also times the floor of the installation's ten process launches (launch-floor: ten launches of a
# program that ends at once), alternately before and after the installation, and the script reports the
# installation's ratio to it.
# DESKTOP "held" keeps the desktop in use through each run (desktop-holder), as a signed-in Windows session does;
# "none" (the default) leaves it to the programs, so that the installer's first use of it makes it afresh.
#   benchmarks/site-lifecycle.sh [BUILD_DIR] [RUNS] [ARCH] [DESKTOP]      (defaults: build 5 win64 none)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}") runs=${2:-5} arch=${3:-win64} desktop=${4:-none}
case $desktop in none | held) ;; *) echo "DESKTOP is none or held, not $desktop" >&2; exit 2 ;; esac
work=$build/site-lifecycle
export WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d WINEPREFIX=$work/prefix
to_windows() { local p=$1; printf 'Z:%s' "${p//\//\\}"; }
rm -rf "$work"; mkdir -p "$work"
i686-w64-mingw32-g++-posix -std=c++17 -O2 -municode -static -o "$work/line-times.exe" \
  benchmarks/site-lifecycle/LineTimes.cpp
i686-w64-mingw32-g++-posix -std=c++17 -O2 -municode -static -o "$work/launch-floor.exe" \
  benchmarks/site-lifecycle/LaunchFloor.cpp
i686-w64-mingw32-g++-posix -std=c++17 -O2 -municode -static -o "$work/desktop-holder.exe" \
  benchmarks/site-lifecycle/DesktopHolder.cpp
bash tests/wine/prefix.sh template "$arch" "$build/wine"
installer=$(to_windows "$build/TnSshServer-Inst.exe")

# The desktop holder of a run: started, and waited for until it has the desktop; released by closing its input.
hold_desktop() {
  rm -f "$work/holder.in" "$work/holder.out"; mkfifo "$work/holder.in" "$work/holder.out"
  wine "$work/desktop-holder.exe" <"$work/holder.in" >"$work/holder.out" 2>/dev/null &
  holder=$!
  exec 9>"$work/holder.in" 8<"$work/holder.out"
  local line
  read -r -u 8 line && [ "${line%$'\r'}" = ready ] || { echo "desktop-holder did not start" >&2; exit 1; }
}
release_desktop() {
  exec 9>&- 8<&-
  wait "$holder"
}

for run in $(seq "$runs"); do
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"; cp -a "$build/wine/template-$arch" "$WINEPREFIX"
  # The server stays up between the programs, as on a running Windows; output off our pipes.
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  [ "$desktop" = none ] || hold_desktop
  wine "$work/line-times.exe" "$installer" -help </dev/null | tr -d '\r' >"$work/startup-$run.tsv"
  floor() { wine "$work/line-times.exe" "$(to_windows "$work/launch-floor.exe")" 10 </dev/null | tr -d '\r' >"$work/floor-$run.tsv"; }
  [ $((run % 2)) -eq 0 ] || floor
  wine "$work/line-times.exe" "$installer" -acceptEULA -defaultSite </dev/null | tr -d '\r' >"$work/install-$run.tsv"
  [ $((run % 2)) -ne 0 ] || floor
  wine "$work/line-times.exe" "-uninstall=Tandrel SSH Server" </dev/null | tr -d '\r' >"$work/uninstall-$run.tsv"
  [ "$desktop" = none ] || release_desktop
done
wineserver -k >/dev/null 2>&1 || true

# Step durations of one run: "label<TAB>ms". Lines of one kind (files, shortcuts) form one step.
steps() {
  awk -F'\t' '
    function label(line) {
      if (line ~ /^Installing file /) return "unpacking the package (Installing file ...)"
      if (line ~ /^Deleting file /) return "deleting files (Deleting file ...)"
      if (line ~ /^Creating shortcut /) return "creating shortcuts"
      if (line ~ /^Creating directory /) return "creating directories"
      if (line ~ /^Removing folder /) return "removing folders"
      if (line ~ /^Ending processes /) return "ending processes"
      if (line ~ /^Service '"'"'/) return line
      sub(/ '"'"'.*/, "", line)
      return line
    }
    $1 == "end" { if (started) total[last] += $2 - at; end = $2; next }
    {
      if (!started) total["start-up (to the first line)"] += $1
      else total[last] += $1 - at
      started = 1; last = label($2); at = $1
    }
    END { for (l in total) printf "%s\t%.0f\n", l, total[l]; printf "TOTAL\t%.0f\n", end }
  ' "$1"
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

report() {  # kind [whole-run-only]
  local kind=$1
  for run in $(seq "$runs"); do steps "$work/$kind-$run.tsv"; done >"$work/$kind-steps.tsv"
  echo "== $kind: median of $runs runs (ms)"
  printf '  %-8s %s\n' "$(grep -P '^TOTAL\t' "$work/$kind-steps.tsv" | cut -f2 | median)" "whole run (process start to result)"
  echo "  runs: $(grep -P '^TOTAL\t' "$work/$kind-steps.tsv" | cut -f2 | tr '\n' ' ')"
  [ -z "${2:-}" ] || return 0
  cut -f1 "$work/$kind-steps.tsv" | grep -v '^TOTAL$' | sort -u | while IFS= read -r step; do
    printf '  %-8s %s\n' "$(awk -F'\t' -v s="$step" '$1 == s { print $2 }' "$work/$kind-steps.tsv" | median)" "$step"
  done | sort -rn
}
echo "(desktop: $desktop; startup: the installer answering -help, for the cost of starting a process under Wine)"
report startup whole
report install
report uninstall
end_ms() { grep -P '^end\t' "$1" | cut -f2; }
for run in $(seq "$runs"); do
  awk -v i="$(end_ms "$work/install-$run.tsv")" -v f="$(end_ms "$work/floor-$run.tsv")" \
    'BEGIN { printf "%.2f\n", i / f }'
done >"$work/floor-ratios.txt"
echo "== install / floor of its ten process launches (Wine's figures): median of $runs runs"
printf '  %-8s %s\n' "$(for run in $(seq "$runs"); do end_ms "$work/floor-$run.tsv"; done | median)" \
  "floor: ten launches of a program that ends at once (ms)"
printf '  %-8s %s\n' "$(median <"$work/floor-ratios.txt")" "ratio (installation / floor, each run's own pair)"
echo "  runs: $(tr '\n' ' ' <"$work/floor-ratios.txt")"
echo "  load average: $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  echo "run $run: install exit $(grep -P '^end\t' "$work/install-$run.tsv" | cut -f3)," \
       "uninstall result $(grep -P '^end\t' "$work/uninstall-$run.tsv" | cut -f3)"
done
