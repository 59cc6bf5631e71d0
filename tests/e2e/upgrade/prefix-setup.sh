#!/usr/bin/env bash
# A temporary folder in which someone made, beforehand, a folder of every "Tandrel-" name of four
# hexadecimal digits: C:\TnCrowdedTemp (made here, as Wine would make them, because Wine's case-insensitive
# name lookup makes 65,536 creations through the Windows calls take many minutes).
#   prefix-setup.sh start|stop PREFIX
set -u
action=$1 prefix=$2
crowded=$prefix/drive_c/TnCrowdedTemp
case $action in
start)
  mkdir -p "$crowded"
  (cd "$crowded" && printf 'Tandrel-%04X\0' $(seq 0 65535) | xargs -0 mkdir -p);;
stop)
  rm -rf "$crowded";;
esac
exit 0
