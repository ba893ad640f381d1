#!/bin/sh
# Installs the build into a fresh prefix, builds the example host against the installed CMake
# package and pkg-config file, registers the installed library with the installed host tool and
# calls it early-bound from the example and late-bound from a script.
# usage: InstalledPackage.sh BUILD_DIR SOURCE_DIR [HOST_CXXFLAGS]
set -eu
build=$1
source=$2
host_flags=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix with blank"
cmake --install "$build" --prefix "$prefix" > "$work/install.log"

# No binary, built or installed, searches for libraries in the current directory (an empty entry
# of its search path) or, once installed, in the build tree.
find "$build/bin" "$prefix" -type f \( -name "*.so*" -o -name orlekin \) | while read -r elf; do
  readelf -d "$elf" | grep -q 'R.*PATH' || continue  # no search path: the system's only
  runpath=$(readelf -d "$elf" | sed -n 's/.*R.*PATH.*\[\(.*\)\]/\1/p')
  case ":$runpath:" in
    *::*) echo "$elf searches the current directory: [$runpath]"; exit 1 ;;
  esac
  case "$elf:$runpath" in
    "$prefix"*:*"$build"*) echo "$elf searches the build tree: [$runpath]"; exit 1 ;;
  esac
done

# Each installed header stands on the installed ones alone: none reaches into the source tree,
# where the layers' internals stay. The modules beside the runtime are the product's only.
for header in "$prefix"/include/orlekin/*.h; do
  printf '#include <orlekin/%s>\n' "$(basename "$header")" |
    c++ -std=c++20 -fsyntax-only $host_flags -I"$prefix/include" -x c++ - ||
    { echo "installed $(basename "$header") does not compile on its own"; exit 1; }
done
modules=$(find "$prefix" -name 'liborlekinrt-*.so' -exec basename {} \; | sort | tr '\n' ' ')
[ "$modules" = "liborlekinrt-fltk.so liborlekinrt-odbc.so liborlekinrt-postgres.so " ] ||
  { echo "installed modules: $modules"; exit 1; }

export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/host/" ORLEKIN_UI=headless
mkdir -p "$work/host"
"$prefix/bin/orlekin" register > /dev/null
grep -q "prefix with blank/lib.*/orlekin/liborlekin.so" "$work/registry/registry.reg" ||
  { echo "the registration does not name the installed library"; cat "$work/registry/registry.reg"; exit 1; }

cmake -S "$source/examples/host" -B "$work/example" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_FLAGS="$host_flags" > "$work/example.log" ||
  { cat "$work/example.log"; exit 1; }
cmake --build "$work/example" > "$work/example-build.log" || { cat "$work/example-build.log"; exit 1; }
got=$("$work/example/orlekin-host-example" 042 "中国")
[ "$got" = "UserID=042 GetPYM=ZG" ] || { echo "example host printed: $got"; exit 1; }

# pkg-config finds the same runtime and headers (its flags cannot hold blanks: another prefix).
cmake --install "$build" --prefix "$work/pc" > "$work/install-pc.log"
pc=$(find "$work/pc" -name orlekin.pc)
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags --libs orlekin | sed "s/ *$//")
libdir=$(dirname "$(dirname "$pc")")
[ "$flags" = "-I$work/pc/include -L$libdir -lorlekinrt" ] || { echo "pkg-config printed: $flags"; exit 1; }
c++ -std=c++20 $host_flags "$source/examples/host/main.cpp" $flags -Wl,-rpath,"$libdir" \
  -o "$work/pc-host"
[ "$("$work/pc-host" 7 "北京")" = "UserID=7 GetPYM=BJ" ] || { echo "pkg-config host failed"; exit 1; }

got=$(printf 'new f Orlekin.FuncStorage\ncall f MoneyToChinese "12.5"\n' | "$prefix/bin/orlekin" run)
[ "$got" = "ok
拾贰圆伍角整" ] || { echo "installed tool printed: $got"; exit 1; }
"$prefix/bin/orlekin" unregister > /dev/null
! grep -qi "Orlekin.FuncStorage" "$work/registry/registry.reg" || { echo "unregister left the ProgID"; exit 1; }
echo "installed package ok"
