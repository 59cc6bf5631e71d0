#!/bin/bash
# check-base-imports.sh OBJDUMP BASE_LIST PROGRAM...
# Fails when a program's import table names a library beyond the base list (case-insensitive), or when its
# import table cannot be read.
set -u
objdump=$1
base=$2
shift 2

mapfile -t allowed < <(grep -v '^#' "$base" | grep -v '^$' | tr 'A-Z' 'a-z')
failed=0
for program in "$@"; do
    if ! table=$("$objdump" -p "$program" 2>&1); then
        echo "$program: import table not readable: $table"
        failed=1
        continue
    fi
    mapfile -t imports < <(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p')
    for dll in "${imports[@]}"; do
        lower=$(printf '%s' "$dll" | tr 'A-Z' 'a-z')
        if ! printf '%s\n' "${allowed[@]}" | grep -qxF "$lower"; then
            echo "$program imports $dll beyond the base libraries"
            failed=1
        fi
    done
    echo "$program: ${imports[*]}"
done
exit $failed
