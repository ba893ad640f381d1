#!/bin/sh
# The runtime and the library need no ODBC driver manager: only the ODBC driver's module links
# it. Without the module a host still reads SQLite, and an ODBC connection fails naming the
# module; with it, the failure is the driver manager's own.
# usage: DbModule.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
for lib in liborlekinrt.so liborlekin.so orlekin; do
  ldd "$bin/$lib" | grep -E 'libodbc|libltdl' && fail "$lib pulls in the driver manager"
done
readelf -d "$bin/liborlekinrt-odbc.so" | grep NEEDED | grep -q libodbc ||
  fail "the ODBC module does not link the driver manager"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -P "$bin"/orlekin "$bin"/liborlekinrt.so* "$bin"/liborlekin.so "$work/"
export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/" ORLEKIN_UI=headless
"$work/orlekin" register > /dev/null || fail "register"
cd "$work" || fail "cd"
connect() {  # DataBaseType Provider DataSource [query]: the tool's last line
  printf '[Connect]\r\nDataBaseType=%s\r\nProvider=%s\r\nDataSource=%s\r\n' "$1" "$2" "$3" > Setup.ini
  printf 'new db Orlekin.DataCtl\ncall db Connect 1\n%s\n' "${4:-}" | ./orlekin run | tail -n 1
}
got=$(connect sqlite SQLite t.db 'call db ExecSQL "create table t(n integer)" 1')
[ "$got" = ok ] || fail "SQLite without the ODBC module printed: $got"
got=$(connect SQLServer MSDASQL.1 nosuchdsn)
case $got in
  "ERROR: MainCon: the odbc database driver cannot be loaded: "*liborlekinrt-odbc.so*) ;;
  *) fail "an ODBC connection without the module printed: $got" ;;
esac
cp "$bin/liborlekinrt-odbc.so" "$work/"
got=$(connect SQLServer MSDASQL.1 nosuchdsn)
case $got in
  "ERROR: IM002: "*) ;;
  *) fail "an ODBC connection to a missing DSN printed: $got" ;;
esac
echo "no ODBC driver manager needed"
