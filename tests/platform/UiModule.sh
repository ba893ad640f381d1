#!/bin/sh
# The runtime and the library need no X library: only the FLTK module links FLTK and X11, and
# without that module (as on a machine without X libraries) the host still runs, headless.
# Every module offers one entry: a UI module the one they all share, a driver module its own.
# usage: UiModule.sh BIN_DIR
set -u
bin=$1
fail() { echo "FAIL: $*"; exit 1; }
x_libraries='libfltk|libX11|libXext|libXft|libXrender|libxcb|libfontconfig'
for lib in liborlekinrt.so liborlekin.so; do
  readelf -d "$bin/$lib" | grep NEEDED | grep -E "$x_libraries" && fail "$lib needs an X library"
  ldd "$bin/$lib" | grep -E "$x_libraries" && fail "$lib pulls in an X library"
done
readelf -d "$bin/liborlekinrt-fltk.so" | grep NEEDED | grep -q libfltk || fail "the FLTK module does not link FLTK"
for module in "$bin"/liborlekinrt-*.so; do
  name=${module##*/liborlekinrt-}
  functions=$(nm -D --defined-only "$module" | awk '$2 == "T" { print $3 }')
  case $functions in
    OrlekinUiBackend | "OrlekinDriverModule_${name%.so}") ;;
    *) fail "$module offers: $functions" ;;
  esac
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -P "$bin"/orlekin "$bin"/liborlekinrt.so* "$bin"/liborlekin.so "$work/"
export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/"
unset ORLEKIN_UI
"$work/orlekin" register > /dev/null || fail "register"
script='new f Orlekin.FuncStorage
call f Prompt "no display needed"'
got=$(printf '%s\n' "$script" | DISPLAY=:0 "$work/orlekin" run)
[ "$got" = "ok
BOX caption=提示 style=0x1040 text=no display needed
ok" ] || fail "without the module the host printed: $got"
got=$(printf '%s\n' "$script" | DISPLAY=:0 ORLEKIN_UI=fltk "$work/orlekin" run | tail -n 1)
case $got in
  "ERROR: "*"$work/liborlekinrt-fltk.so: cannot open shared object file"*) ;;
  *) fail "ORLEKIN_UI=fltk without the module printed: $got" ;;
esac
echo "no X library needed"
