#!/bin/sh
# Installs the Debian 12 packages that Orlekin needs:
#   install-deps.sh tour    building the library and the host tool, and the tour
#   install-deps.sh test    that and what the tests, benchmarks, fuzzing and the Windows build need
# Does nothing when they are all there already, so it needs root (or sudo) only the first time;
# without either it names the packages to install and stops.
set -eu
tour_packages="cmake ninja-build g++ pkg-config libsqlite3-dev unixodbc unixodbc-dev libpq-dev
  libfltk1.3-dev libfontconfig-dev"
test_packages="$tour_packages clang libclang-rt-14-dev binutils
  libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
  python3 unicode-data rime-data-wubi dpkg-dev file
  xvfb xauth xdotool x11-utils fonts-wqy-microhei imagemagick
  odbc-postgresql libsqliteodbc postgresql-15 locales
  mariadb-server odbc-mariadb
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 wine
  fp-compiler valgrind"
case ${1:-} in
tour) packages=$tour_packages ;;
test) packages=$test_packages ;;
*)
  echo "usage: install-deps.sh tour|test" >&2
  exit 2
  ;;
esac
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm fetches the SQLite amalgamation of the Windows build; any npm will do (Node.js ships one).
if [ "$1" = test ] && ! command -v npm > /dev/null 2>&1; then missing="$missing npm"; fi
[ -z "$missing" ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo > /dev/null 2>&1; then
    echo "These Debian packages are missing:$missing" >&2
    echo "Install them as root (apt-get install --no-install-recommends$missing), then run this again." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "installing:$missing"
# The tests start their own PostgreSQL server; the package must not create and start a system one.
case " $missing " in
*" postgresql-15 "*)
  if [ ! -f /etc/postgresql-common/createcluster.conf ] ||
     ! grep -q '^create_main_cluster = false' /etc/postgresql-common/createcluster.conf; then
    $sudo mkdir -p /etc/postgresql-common
    echo 'create_main_cluster = false' | $sudo tee -a /etc/postgresql-common/createcluster.conf > /dev/null
  fi
  ;;
esac
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends $missing
