#!/bin/sh
# The host directory is the directory of the host executable, not of the library: a copy of the
# host tool in another directory sees its own directory, and the setting overrides it (a missing
# trailing '/' is added).
# usage: HostDirectory.sh BIN_DIR
set -eu
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/App"
cp -P "$bin/orlekin" "$bin"/liborlekinrt.so* "$work/App/"
export ORLEKIN_REGISTRY_DIR="$work/registry"
unset ORLEKIN_HOST_DIR
"$bin/orlekin" register "$bin/liborlekin.so" > /dev/null
script='new f Orlekin.FuncStorage
call f SysSetupFile
call f FramePath'
got=$(echo "$script" | "$work/App/orlekin" run)
want="ok
$work/App/Setup.ini
$work/App/"
[ "$got" = "$want" ] || { echo "got:"; echo "$got"; echo "want:"; echo "$want"; exit 1; }
got=$(echo "$script" | ORLEKIN_HOST_DIR=/srv/app "$work/App/orlekin" run)
want="ok
/srv/app/Setup.ini
/srv/app/"
[ "$got" = "$want" ] || { echo "got:"; echo "$got"; echo "want:"; echo "$want"; exit 1; }
echo "host directory ok"
