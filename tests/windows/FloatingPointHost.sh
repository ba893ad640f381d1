#!/bin/sh
# The floating-point host test against the Windows build, under Wine in a prefix of its own.
# usage: FloatingPointHost.sh WINDOWS_BIN_DIR
set -u
windows_bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/WinePrefix.sh"
mkdir -p "$work/bin"
cp "$windows_bin/Orlekin.dll" "$windows_bin/orlekinrt.dll" "$windows_bin/FloatingPointHostTest.exe" "$work/bin/"
ORLEKIN_BIN_DIR=$(winpath "$work/bin") \
  timeout 120 wine "$work/bin/FloatingPointHostTest.exe" > "$work/out" 2>&1
status=$?
tr -d '\r' < "$work/out" > "$work/out.txt"
cat "$work/out.txt"
[ "$status" = 0 ] || fail "the host ended with status $status"
grep -q '^0 failed$' "$work/out.txt" || fail "the host did not finish"
wineserver -w
[ "$failures" = 0 ]
