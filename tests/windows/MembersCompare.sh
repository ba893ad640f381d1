#!/bin/sh
# Lists the members of the three classes with `orlekin members` on Linux, from the type
# information made from the member lists, and under Wine, from the registered type library that
# widl made from the same lists, and compares the listings line by line.
# usage: MembersCompare.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/WinePrefix.sh"
mkdir -p "$work/bin" "$work/linux"
cp "$windows_bin/Orlekin.dll" "$windows_bin/orlekinrt.dll" "$windows_bin/orlekin.exe" "$work/bin/"
wine regsvr32 /s "$(winpath "$work/bin/Orlekin.dll")" || fail "regsvr32 Orlekin.dll"
export ORLEKIN_REGISTRY_DIR="$work/linux/registry" ORLEKIN_UI=headless
"$linux_bin/orlekin" register > /dev/null || fail "orlekin register"
for progid in Orlekin.FuncStorage Orlekin.DataCtl Orlekin.CodeSearch; do
  (cd "$work/linux" && "$linux_bin/orlekin" members "$progid") > "$work/linux.out" 2>&1 ||
    fail "members $progid failed on Linux"
  timeout 60 wine "$work/bin/orlekin.exe" members "$progid" 2>&1 | tr -d '\r' > "$work/wine.out" ||
    fail "members $progid failed under Wine"
  # A listing names the interface and then one member a line.
  [ "$(wc -l < "$work/linux.out")" -gt 10 ] || fail "the $progid listing is short: $(cat "$work/linux.out")"
  if diff -u --label "$progid (Linux)" --label "$progid (Wine)" "$work/linux.out" "$work/wine.out"; then
    echo "ok members $progid: $(wc -l < "$work/linux.out") lines agree"
  else
    fail "the members of $progid differ between Linux and Wine"
  fi
done
wine regsvr32 /u /s "$(winpath "$work/bin/Orlekin.dll")" || fail "regsvr32 /u Orlekin.dll"
wineserver -w
echo "members comparison: $failures failures"
[ "$failures" = 0 ]
