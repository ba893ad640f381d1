#!/bin/sh
# Installs the Debian package made from build/ on this machine, runs a script with the installed
# host tool against the machine-wide registry, removes the package and checks that no
# registration is left. It changes the machine: CI runs it on its throwaway machine.
set -eu
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "check-package.sh installs a package: run it as root" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$OLDPWD/build/CPackConfig.cmake" > cpack.log 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$work"/orlekin_*.deb > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; exit 1; }
store=/var/lib/orlekin/registry/registry.reg
grep -qi "Orlekin.FuncStorage" "$store" || { echo "installing did not register the library"; exit 1; }
got=$(cd "$work" && printf 'new f Orlekin.FuncStorage\ncall f GetPYM "中国"\nnew d Orlekin.DataCtl\n' |
      env -u ORLEKIN_REGISTRY_DIR ORLEKIN_UI=headless orlekin run --strict)
[ "$got" = "ok
ZG
ok" ] || { echo "the installed tool printed: $got"; exit 1; }
# The ODBC driver's module is installed beside the runtime: a missing DSN is the driver manager's
# failure, not a module that does not load.
printf '[Connect]\r\nDataBaseType=SQLServer\r\nProvider=MSDASQL.1\r\nDataSource=nosuchdsn\r\n' \
  > "$work/Setup.ini"
got=$(cd "$work" && printf 'new d Orlekin.DataCtl\ncall d Connect 1\n' |
      env -u ORLEKIN_REGISTRY_DIR ORLEKIN_UI=headless ORLEKIN_HOST_DIR="$work/" orlekin run | tail -n 1)
case $got in
  "ERROR: IM002: "*) ;;
  *) echo "an ODBC connection with the installed tool printed: $got"; exit 1 ;;
esac
DEBIAN_FRONTEND=noninteractive apt-get remove -y -q orlekin > "$work/remove.log" 2>&1 ||
  { cat "$work/remove.log"; exit 1; }
! grep -qi "orlekin\." "$store" || { echo "removing left a registration:"; cat "$store"; exit 1; }
echo "package installs, registers, runs and uninstalls cleanly"
