# Wine processes of a prefix that outlive its server, sourced by run-test.sh and restart.sh.
#   end_leftover_processes PREFIX   kill (by pid) every Wine process still running for PREFIX
# A process that was starting while `wineserver -k` ended the server can wait forever for a server that no
# longer comes, holding the test's output pipe (and with it ctest) open.
end_leftover_processes() {
  local prefix=$1 environ pid
  for environ in /proc/[0-9]*/environ; do
    pid=${environ#/proc/}; pid=${pid%/environ}
    [ "$pid" = "$$" ] && continue
    { tr '\0' '\n' < "$environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$prefix" || continue
    case $(readlink "/proc/$pid/exe" 2>/dev/null) in */wine/*|*/wine*) ;; *) continue;; esac
    echo "leftovers.sh: ending process $pid left over in $prefix: $({ tr '\0' ' ' < "/proc/$pid/cmdline"; } 2>/dev/null)"
    kill -9 "$pid" 2>/dev/null || true
  done
}
