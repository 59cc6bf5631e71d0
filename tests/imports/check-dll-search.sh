#!/bin/bash
# check-dll-search.sh OBJDUMP PROGRAM...
# Fails when a program lacks the DLL search restriction its entry point makes (winsys/DllSearch.h): the
# run-time lookup of SetDefaultDllDirectories and the import of SetDllDirectoryW, its fallback.
set -u
objdump=$1
shift
failed=0
for program in "$@"; do
    if ! "$objdump" -p "$program" | grep -qw SetDllDirectoryW; then
        echo "$program does not import SetDllDirectoryW"
        failed=1
    fi
    if ! grep -qa SetDefaultDllDirectories "$program"; then
        echo "$program never looks up SetDefaultDllDirectories"
        failed=1
    fi
done
[ $failed = 0 ] && echo "every program restricts its DLL search"
exit $failed
