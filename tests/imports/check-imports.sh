#!/bin/bash
# check-imports.sh OBJDUMP ALLOWED_LIST REFUSAL PROGRAM...
# Fails when a program's import table names a library that is not on the allowed list (case-insensitive),
# printing "PROGRAM imports DLL" and REFUSAL, or when its import table cannot be read.
set -u
objdump=$1
allowed=$2
refusal=$3
shift 3

mapfile -t known < <(grep -v '^#' "$allowed" | grep -v '^$' | tr 'A-Z' 'a-z')
failed=0
for program in "$@"; do
    if ! table=$("$objdump" -p "$program" 2>&1); then
        echo "$program: import table not readable: $table"
        failed=1
        continue
    fi
    mapfile -t imports < <(printf '%s\n' "$table" | sed -n 's/^[[:space:]]*DLL Name: //p')
    if [ ${#imports[@]} -eq 0 ]; then
        echo "$program: no imports found"
        failed=1
        continue
    fi
    for dll in "${imports[@]}"; do
        lower=$(printf '%s' "$dll" | tr 'A-Z' 'a-z')
        if ! printf '%s\n' "${known[@]}" | grep -qxF "$lower"; then
            echo "$program imports $dll$refusal"
            failed=1
        fi
    done
    echo "$program: ${imports[*]}"
done
exit $failed
