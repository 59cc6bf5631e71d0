#!/usr/bin/env bash
# Builds the installer a second time, from a copy of the sources in another folder, without a compiler cache,
# and compares every shipped file and debug file with the first build's byte for byte.
#   reproduce.sh SOURCE_DIR FIRST_BUILD_DIR WORK_DIR UNIX_TIME PKCS12 PASSWORD_FILE BUILD_TYPE
# The second build signs with the first build's certificate and time, as a release build given both would.
set -euo pipefail
source_dir=$1 first=$2 work=$3 time=$4 pkcs12=$5 password_file=$6 build_type=$7
rm -rf "$work"
mkdir -p "$work/src"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # The working tree as it is, uncommitted changes included, without ignored files such as build folders.
  (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard | xargs -0 tar -cf - --no-recursion) |
    tar -xf - -C "$work/src"
else
  tar -cf - -C "$source_dir" --exclude='./build*' . | tar -xf - -C "$work/src"
fi

unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER TN_SIGN_PKCS12 TN_SIGN_PASSWORD_FILE TN_SIGN_CA_FILE
export SOURCE_DATE_EPOCH=$time
second=$work/build
start=$(date +%s)
cmake -S "$work/src" -B "$second" -G Ninja --toolchain "$work/src/cmake/toolchain-i686.cmake" \
      -DCMAKE_BUILD_TYPE="$build_type" -DTN_SIGN_PKCS12="$pkcs12" -DTN_SIGN_PASSWORD_FILE="$password_file" \
      >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$second" --target TnSshServer-Inst -j"$(nproc)" >"$work/build.log" 2>&1 ||
  { tail -50 "$work/build.log"; exit 1; }
echo "second build (installer and programs, no compiler cache): $(( $(date +%s) - start )) s"

compared=0 differing=0
shopt -s failglob
compare() {
  local name=$1
  compared=$((compared + 1))
  if [ ! -f "$second/$name" ]; then
    echo "DIFFERS: $name missing in the second build"; differing=$((differing + 1))
  elif ! cmp -s "$first/$name" "$second/$name"; then
    echo "DIFFERS: $name ($(cmp -l "$first/$name" "$second/$name" 2>/dev/null | wc -l) bytes," \
         "sizes $(stat -c %s "$first/$name") and $(stat -c %s "$second/$name"))"
    differing=$((differing + 1))
  fi
}
compare TnSshServer-Inst.exe
compare TnSshServer-Inst.exe.debug
compare package/package.lzma
for dir in programs32/bin programs64/bin; do
  if [ "$(ls "$first/$dir")" != "$(ls "$second/$dir")" ]; then
    echo "DIFFERS: the files in $dir:"; diff <(ls "$first/$dir") <(ls "$second/$dir") || true
    differing=$((differing + 1))
  fi
  for path in "$first/$dir"/*.exe "$first/$dir"/*.dll "$first/$dir"/*.debug; do
    compare "$dir/$(basename "$path")"
  done
done
echo "$compared files compared, $differing differ"
[ "$differing" -eq 0 ]
rm -rf "$work"
