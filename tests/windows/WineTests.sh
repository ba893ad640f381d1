#!/bin/sh
# The Windows build checked under Wine: registers Orlekin.dll with regsvr32, runs the VBScript
# client, runs the host tool's scripts and the tour on Linux and under Wine and compares their
# outputs line by line, and unregisters. Wine gets a prefix of its own in a temporary directory and no
# display; its code page is 936 (a Chinese host).
# usage: WineTests.sh LINUX_BIN_DIR WINDOWS_BIN_DIR
set -u
linux_bin=$(cd "$1" && pwd)
windows_bin=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
scripts="$here/../scripts"
. "$here/WinePrefix.sh"
mkdir -p "$work/bin"
cp "$windows_bin/Orlekin.dll" "$windows_bin/orlekinrt.dll" "$windows_bin/orlekin.exe" "$work/bin/"
dll=$(winpath "$work/bin/Orlekin.dll")

registered() { wine reg query "HKCR\\$1" > /dev/null 2>&1; }
wine regsvr32 /s "$dll" || fail "regsvr32 Orlekin.dll"
for progid in Orlekin.FuncStorage Orlekin.DataCtl Orlekin.CodeSearch; do
  registered "$progid\\CLSID" || fail "$progid is not registered"
done

# The VBScript client; the script host may exit 0 after a script error, so the sentinel counts.
mkdir -p "$work/client"
ORLEKIN_HOST_DIR="$(winpath "$work/client")\\" \
  timeout 120 wine cscript //nologo "$(winpath "$here/Client.vbs")" "$(winpath "$work/client")" \
  > "$work/client.out" 2>&1
status=$?
tr -d '\r' < "$work/client.out" | iconv -f GBK -t UTF-8 > "$work/client.txt" || cp "$work/client.out" "$work/client.txt"
grep -v '^ok ' "$work/client.txt"
grep -q '^CLIENT-FINISHED$' "$work/client.txt" || fail "the VBScript client did not finish"
[ "$status" = 0 ] || fail "the VBScript client counted $status failures"

# The host tool's scripts, on Linux against our layer and under Wine against the system: every
# script of tests/scripts and the tour. The work directory is WORK in both outputs, and a
# separator after it is a slash (Windows paths use backslashes, printed as \\).

# Setup.ini and note.txt as scripts/tour.sh writes them, with fixed scrambled credentials.
prepare_tour() {
  printf '[Connect]\r\nDataBaseType=sqlite\r\nProvider=SQLite\r\nDataSource=tour.db\r\nUserName=LjUvKA==\r\nPassword=LjUvKHcpPzkoPy4=\r\n[System]\r\nconnStyle=1\r\n' \
    > "$1/Setup.ini"
  printf 'A note stored with SetBlob.\n' > "$1/note.txt"
}
prepare_nothing() { :; }
# Setup.ini naming the test PostgreSQL server, as the Linux script tests write it.
prepare_postgres() {
  ORLEKIN_TOOL="$linux_bin/orlekin" ORLEKIN_PG_ENV_FILE="$work/pg/pg.env" ORLEKIN_HOST_DIR="$1/" \
    ORLEKIN_REGISTRY_DIR="$work/pg-registry" \
    sh "$scripts/postgres/orlekin-with-postgres.sh" run /dev/null > /dev/null
}

# usage: compare NAME SCRIPT PREPARE [options of `orlekin run`]
compare() {
  name=$1 script=$2 prepare=$3
  shift 3
  run="$work/run-$name"
  mkdir -p "$run/linux/host" "$run/linux/profile" "$run/wine/host"
  $prepare "$run/linux/host"
  $prepare "$run/wine/host"
  (cd "$run/linux/host" &&
   ORLEKIN_REGISTRY_DIR="$run/linux/registry" ORLEKIN_HOST_DIR="$run/linux/host/" \
   ORLEKIN_PROFILE_DIR="$run/linux/profile" ORLEKIN_UI=headless \
   sh -c 'tool=$1; shift; "$tool" register > /dev/null && "$tool" run "$@"' _ \
     "$linux_bin/orlekin" "$@" "$script") 2>&1 |
    sed -e "s|$run/linux|WORK|g" -e 's|the registry store WORK/registry/registry.reg|the system registry|' \
    > "$run/linux.out"
  winhost=$(winpath "$run/wine/host")
  (cd "$run/wine/host" && ORLEKIN_HOST_DIR="$winhost\\" ORLEKIN_UI=headless \
   timeout 120 wine "$work/bin/orlekin.exe" run "$@" "$(winpath "$script")") 2>&1 \
    | tr -d '\r' | sed -e "s|$(printf '%s' "$winhost" | sed 's/\\/\\\\\\\\/g')|WORK/host|g" \
                      -e 's|WORK/host\\\\|WORK/host/|g' > "$run/wine.out"
  if diff -u --label "$name (Linux)" --label "$name (Wine)" "$run/linux.out" "$run/wine.out"; then
    echo "ok script $name: $(wc -l < "$run/linux.out") lines agree"
  else
    fail "script $name differs between Linux and Wine"
  fi
  # The files the script left, by name: Chinese names reach the Linux file system alike.
  for side in linux wine; do (cd "$run/$side/host" && find . | sort) > "$run/$side.files"; done
  diff -u --label "$name files (Linux)" --label "$name files (Wine)" "$run/linux.files" \
    "$run/wine.files" || fail "script $name left other files under Wine"
}

for script in "$scripts"/*.orl; do
  compare "$(basename "$script" .orl)" "$script" prepare_nothing
done
for script in "$scripts"/frame/*.orl; do
  compare "frame.$(basename "$script" .orl)" "$script" prepare_nothing --frame
done
compare tour "$here/../../examples/tour.orl" prepare_tour --frame --echo
# The PostgreSQL scripts against a server of their own on loopback, reached under Wine through
# the Linux ODBC driver.
pg_script="$here/../support/postgres.sh"
trap 'sh "$pg_script" stop "$work/pg"; cleanup' EXIT
if sh "$pg_script" start "$work/pg" > "$work/pg.log" 2>&1 &&
   ORLEKIN_REGISTRY_DIR="$work/pg-registry" "$linux_bin/orlekin" register > /dev/null; then
  for script in "$scripts"/postgres/*.orl; do
    compare "postgres.$(basename "$script" .orl)" "$script" prepare_postgres
  done
else
  cat "$work/pg.log"
  fail "the test PostgreSQL server did not start"
fi

wine regsvr32 /u /s "$dll" || fail "regsvr32 /u Orlekin.dll"
for progid in Orlekin.FuncStorage Orlekin.DataCtl Orlekin.CodeSearch; do
  registered "$progid" && fail "$progid is still registered"
done
wineserver -w
echo "wine tests: $failures failures"
[ "$failures" = 0 ]
