# Sourced at the top of the prefix scripts: runs the script again without root's power to write into files
# that have no write permission (CAP_DAC_OVERRIDE), so that Wine, as on Windows, cannot write a read-only
# file. The files a prefix shares with its template are read-only (prefix.sh): writing one then fails
# with "access denied" instead of changing the template under every other copy. Where the power is
# absent already (not root, or dropped before) the script just goes on.
if (( 0x$(awk '/^CapBnd:/ { print $2 }' /proc/self/status) & 2 )) &&
   setpriv --bounding-set -dac_override true 2>/dev/null; then
  exec setpriv --bounding-set -dac_override -- bash "$0" "$@"
fi
