#!/bin/sh
# The runtime and the library need no database client library: only the driver modules link
# them (the ODBC driver manager, libpq). Without the modules a host still reads SQLite, and a
# connection for a module fails naming it; with the ODBC module, the failure is the driver
# manager's own.
# usage: DbModule.sh BIN_DIR
set -u
bin=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }
for lib in liborlekinrt.so liborlekin.so orlekin; do
  ldd "$bin/$lib" | grep -E 'libodbc|libltdl|libpq' && fail "$lib pulls in a database client library"
done
for module in odbc:libodbc postgres:libpq; do
  readelf -d "$bin/liborlekinrt-${module%%:*}.so" | grep NEEDED | grep -q "${module#*:}" ||
    fail "the ${module%%:*} module does not link ${module#*:}"
done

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
got=$(connect POSTGRESQL PostgreSQL 127.0.0.1)
case $got in
  "ERROR: the postgres database driver cannot be loaded: "*liborlekinrt-postgres.so*) ;;
  *) fail "a PostgreSQL connection without the module printed: $got" ;;
esac
cp "$bin/liborlekinrt-odbc.so" "$work/"
got=$(connect SQLServer MSDASQL.1 nosuchdsn)
case $got in
  "ERROR: IM002: "*) ;;
  *) fail "an ODBC connection to a missing DSN printed: $got" ;;
esac
echo "no database client library needed"
