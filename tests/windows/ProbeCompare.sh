#!/bin/sh
# Runs the platform probe on Linux against our layer and under Wine against the system, and
# compares the outputs line by line. Lines whose case is listed in probe-differences.txt (the
# README's table of Linux/Wine differences) are left out of both, so any other difference fails.
# usage: ProbeCompare.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
fixtures=$(cd "$here/../fixtures/pe" && pwd)
. "$here/WinePrefix.sh"

mkdir -p "$work/linux/registry" "$work/linux/profile" "$work/linux/files" "$work/wine/files"
ORLEKIN_REGISTRY_DIR="$work/linux/registry" ORLEKIN_PROFILE_DIR="$work/linux/profile" \
  ORLEKIN_CODEPAGE=936 ORLEKIN_UI=headless \
  timeout 60 "$linux_bin/PlatformProbe" "$work/linux/files/" "$fixtures/" > "$work/linux.out" 2>&1 \
  || fail "the probe failed on Linux"
cp "$windows_bin/PlatformProbe.exe" "$work/"
timeout 60 wine "$work/PlatformProbe.exe" "$(winpath "$work/wine/files")\\" \
  "$(winpath "$fixtures")\\" 2>&1 | tr -d '\r' > "$work/wine.out" \
  || fail "the probe failed under Wine"
for side in linux wine; do
  grep -q '^probe finished$' "$work/$side.out" || fail "the probe did not finish on $side"
done

# The listed cases: one line start a line; comment lines start with '#', and a comment after a
# case follows two blanks or more.
sed -e '/^#/d' -e 's/[[:space:]]\{2,\}#.*//' -e '/^$/d' "$here/probe-differences.txt" > "$work/excluded"
for side in linux wine; do
  grep -v -F -f "$work/excluded" "$work/$side.out" > "$work/$side.compared" || true
done
if diff -u --label "probe (Linux)" --label "probe (Wine)" "$work/linux.compared" "$work/wine.compared"; then
  echo "ok probe: $(wc -l < "$work/linux.compared") lines agree, $(($(wc -l < "$work/linux.out") - $(wc -l < "$work/linux.compared"))) listed as differing"
else
  fail "the platform probe differs between Linux and Wine"
fi
wineserver -w
echo "probe comparison: $failures failures"
[ "$failures" = 0 ]
