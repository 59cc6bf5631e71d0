#!/usr/bin/env bash
# Finishing steps of a shipped executable after it is linked.
#   artefact.sh split OBJCOPY FILE UNIX_TIME
#       FILE's symbols and debug sections go to FILE.debug; FILE is stripped, with section names of at most
#       eight characters and no string table, so that a resource tool can patch it.
#   artefact.sh seal OBJCOPY FILE UNIX_TIME OSSLSIGNCODE PKCS12 PASSWORD_FILE
#       FILE gets the link to FILE.debug and an Authenticode signature (SHA-256) made at UNIX_TIME.
# UNIX_TIME is also the PE time stamp of the files objcopy writes (it would write the current time).
# A step that fails removes FILE, so that the next build links it again instead of taking a half-finished
# file as up to date.
set -euo pipefail
step=$1 objcopy=$2 file=$3
export SOURCE_DATE_EPOCH=$4
debug=$file.debug
work=$file.finishing
trap 'rm -f "$file" "$work"' ERR

case $step in
split)
  "$objcopy" --only-keep-debug "$file" "$debug"
  "$objcopy" --strip-all --long-section-names=disable "$file" "$work"
  ;;
seal)
  osslsigncode=$5 pkcs12=$6 password_file=$7
  # The link names the debug file without its folder; the debugger looks beside the executable.
  (cd "$(dirname "$debug")" && "$objcopy" --long-section-names=enable --add-gnu-debuglink="$(basename "$debug")" \
      "$file" "$work")
  # Quiet unless it fails (older versions print their errors on standard output too).
  if ! output=$("$osslsigncode" sign -pkcs12 "$pkcs12" -readpass "$password_file" -h sha256 \
                -time "$SOURCE_DATE_EPOCH" -in "$work" -out "$work.signed" 2>&1); then
    echo "$output" >&2
    false
  fi
  mv "$work.signed" "$work"
  ;;
*)
  echo "artefact.sh: unknown step '$step'" >&2
  exit 2
  ;;
esac
chmod --reference="$file" "$work"
mv "$work" "$file"
