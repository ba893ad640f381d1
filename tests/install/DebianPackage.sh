#!/bin/sh
# Makes the Debian package with CPack and checks it without touching the machine: its declared
# dependencies, its files (stripped binaries), and its maintainer scripts run against an unpacked
# copy - installing registers the packaged library with the packaged tool, a script runs with the
# packaged host tool, removing leaves no registration of its own and keeps one of another
# installation.
# usage: DebianPackage.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" > cpack.log 2>&1) ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/orlekin_*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
# The C++ runtime is linked into each binary; the ODBC driver manager and libpq come with the
# driver modules.
for lib in libc6 libfltk1.3 libsqlite3-0 libodbc2 libpq5; do
  case "$depends" in *"$lib"*) ;; *) echo "Depends lacks $lib: $depends"; exit 1 ;; esac
done
root="$work/root"
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$work/control"
for f in usr/bin/orlekin usr/include/orlekin/Orlekin_TLB.h usr/lib/cmake/Orlekin/OrlekinConfig.cmake; do
  [ -e "$root/$f" ] || { echo "the package lacks /$f"; dpkg-deb -c "$deb"; exit 1; }
done
lib=$(cd "$root" && find usr -name liborlekin.so)
[ -n "$lib" ] || { echo "the package lacks liborlekin.so"; exit 1; }
for module in liborlekinrt-fltk.so liborlekinrt-odbc.so liborlekinrt-postgres.so; do
  [ -n "$(cd "$root" && find usr -name "$module")" ] || { echo "the package lacks $module"; exit 1; }
done
for f in $(cd "$root" && find usr -type f \( -name '*.so*' -o -path '*/bin/*' \)); do
  case $(file -b "$root/$f") in *"not stripped"*) echo "/$f is not stripped"; exit 1 ;; esac
done
# The scripts name the packaged files by their full paths: here those of the unpacked copy.
for script in postinst prerm; do
  grep -q " /usr/bin/orlekin .* /$lib" "$work/control/$script" ||
    { echo "$script does not name /usr/bin/orlekin and /$lib"; cat "$work/control/$script"; exit 1; }
  sed "s| /usr/| $root/usr/|g" "$work/control/$script" > "$work/$script"
done

# Another orlekin first on PATH must not be the one that registers.
mkdir -p "$work/decoy"
printf '#!/bin/sh\necho decoy >&2; exit 1\n' > "$work/decoy/orlekin"
chmod +x "$work/decoy/orlekin"
export PATH="$work/decoy:$PATH" ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/host/" ORLEKIN_UI=headless
mkdir -p "$work/host"
sh "$work/postinst" configure
grep -q "$root/$lib" "$work/registry/registry.reg" ||
  { echo "postinst did not register $root/$lib"; cat "$work/registry/registry.reg"; exit 1; }
got=$(printf 'new f Orlekin.FuncStorage\ncall f GetPYM "中国"\n' | "$root/usr/bin/orlekin" run)
[ "$got" = "ok
ZG" ] || { echo "the packaged tool printed: $got"; exit 1; }
# A registration of another installation survives the package's removal.
"$build/bin/orlekin" register "$build/bin/liborlekin.so" > /dev/null
sh "$work/prerm" remove
grep -q "$build/bin/liborlekin.so" "$work/registry/registry.reg" ||
  { echo "prerm removed another installation's registration"; cat "$work/registry/registry.reg"; exit 1; }
sh "$work/postinst" configure
sh "$work/prerm" remove
! grep -qi "orlekin" "$work/registry/registry.reg" || { echo "prerm left a registration"; cat "$work/registry/registry.reg"; exit 1; }
echo "debian package ok"
