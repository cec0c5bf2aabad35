#!/bin/sh
# hxhost with a truncated control library in --libraries: it must refuse to start, exit non-zero
# and say in one line which file is bad and why (it used to die of SIGBUS without a word).
# Usage: bad_library_test.sh HXHOST TREEVIEW_LIBRARY
set -u
host=$1
library=$2
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
size=$(wc -c <"$library")
head -c $((size / 2)) "$library" >"$folder/libhxtree.so"

timeout 20 "$host" --port 0 --libraries "$folder" >"$folder/out" 2>"$folder/err"
status=$?
cat "$folder/err"
if [ "$status" -eq 0 ] || [ "$status" -ge 124 ]; then
  echo "FAIL: hxhost exited with $status, expected a refusal"
  exit 1
fi
line=$(grep -c "libhxtree.so: truncated: " "$folder/err")
if [ "$line" -ne 1 ] || ! grep -q " hxhost error: Error in loading library: $folder/libhxtree.so: " "$folder/err"; then
  echo "FAIL: no one-line message naming $folder/libhxtree.so and the reason"
  exit 1
fi
echo "refused with status $status"
