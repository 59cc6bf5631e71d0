#!/usr/bin/env bash
# Two small drives for the disk tests, when this machine lets the test run mount a tmpfs (root):
#   T:  3 MB, too small for the package
#   U:  read-only
# Without them the tests say so and skip.
#   prefix-setup.sh start|stop PREFIX
set -u
action=$1 prefix=$2
for drive in t u; do
  disk=$prefix/disk-$drive
  case $action in
  start)
    mkdir -p "$disk"
    # Not writable by every user (a tmpfs root is 1777 by default): like a drive root, the folders above an
    # installation must not let others delete or rename what is in them.
    options=size=3m,mode=0755
    [ $drive = u ] && options=size=1m,mode=0755,ro
    if mount -t tmpfs -o "$options" "tn-disk-$drive" "$disk" 2>/dev/null; then
      ln -sfn "../disk-$drive" "$prefix/dosdevices/$drive:"
    else
      echo "prefix-setup.sh: no drive $drive: (mounting a tmpfs needs root)"
    fi;;
  stop)
    umount "$disk" 2>/dev/null
    rmdir "$disk" 2>/dev/null;;
  esac
done
exit 0
