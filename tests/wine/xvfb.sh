# A private virtual display for a test's windows, sourced by run-test.sh and prefix.sh.
#   xvfb_start DIR   start an Xvfb on a free display, record it in DIR and export DISPLAY; its screen is
#                    TN_XVFB_SCREEN (WIDTHxHEIGHTxDEPTH, default 1280x1024x24)
#   xvfb_use DIR     export DISPLAY of the Xvfb recorded in DIR
#   xvfb_stop DIR    stop the Xvfb recorded in DIR (stop the prefix's wineserver first)
xvfb_start() {
  local dir=$1 i
  xvfb_stop "$dir"
  mkdir -p "$dir"
  # -displayfd picks a free display number and writes it once the server accepts connections.
  # setsid and no inherited descriptors: the server outlives a prefix.sh call without holding ctest's pipes.
  setsid Xvfb -displayfd 3 -screen 0 "${TN_XVFB_SCREEN:-1280x1024x24}" -nolisten tcp \
    3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  echo $! >"$dir/pid"
  for i in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$(cat "$dir/pid")" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$dir/display" ]; then
    echo "xvfb.sh: Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=:$(cat "$dir/display")
}
xvfb_use() {
  local dir=$1
  [ -s "$dir/display" ] && export DISPLAY=:$(cat "$dir/display") || unset DISPLAY
}
xvfb_stop() {
  local dir=$1 pid i
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  if kill "$pid" 2>/dev/null; then
    for i in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -9 "$pid" 2>/dev/null || true
  fi
  rm -f "$dir/pid" "$dir/display"
}
