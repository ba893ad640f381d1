# Sourced by the Wine tests: a Wine prefix of its own in a temporary directory $work, no display,
# code page 936 (a Chinese host) over the Linux locale zh_CN.UTF-8, the Linux ODBC drivers without
# their trace log, and a clean-up on exit. Defines fail() and the counter $failures.
work=$(mktemp -d)
# Wine takes its code page from the locale's name, but converts Linux file names and the Linux
# ODBC driver manager converts statements by the Linux locale itself: without it, every Chinese
# character became one byte. A machine with only the C locales gets a private one (LOCPATH).
if ! LC_ALL=zh_CN.UTF-8 locale charmap 2> /dev/null | grep -qx UTF-8; then
  mkdir -p "$work/locale"
  localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8" > /dev/null 2>&1 ||
    { echo "FAIL: localedef zh_CN.UTF-8 (package locales)"; rm -rf "$work"; exit 1; }
  export LOCPATH="$work/locale"
fi
# A crashing program ends instead of waiting in the debugger.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winedbg.exe=d" \
       LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8
# The ODBC drivers that Wine reaches are the Linux ones; their private list without the trace
# log that Debian's list switches on.
mkdir -p "$work/odbc"
sed 's/^CommLog=1/CommLog=0/' /etc/odbcinst.ini > "$work/odbc/odbcinst.ini"
: > "$work/odbc/odbc.ini"
export ODBCSYSINI="$work/odbc"
LC_ALL=zh_CN.UTF-8 locale charmap 2> /dev/null | grep -qx UTF-8 ||
  { echo "FAIL: the locale zh_CN.UTF-8 is not in effect"; rm -rf "$work"; exit 1; }
cleanup() { wineserver -k 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The Windows name of a Unix path: the line of winepath's output that is one. A CI run once got a
# second line of its output into a sed expression; what else it prints is shown on stderr.
winpath() {
  winpath_out=$(winepath -w "$1" 2>&1)
  winpath_line=$(printf '%s\n' "$winpath_out" | grep '^[A-Za-z]:\\' | tail -n 1)
  [ "$(printf '%s\n' "$winpath_out" | wc -l)" -eq 1 ] ||
    printf 'winepath -w %s printed:\n%s\n' "$1" "$winpath_out" >&2
  [ -n "$winpath_line" ] || return 1
  printf '%s\n' "$winpath_line"
}

# A fresh prefix's first boot failed once in a CI run with nothing to show why: it is tried a
# second time, after the prefix's server is gone, and its output is shown when that fails too.
if ! wineboot -i > "$work/wineboot.log" 2>&1; then
  wineserver -k 2> /dev/null
  wineboot -i > "$work/wineboot.log" 2>&1 || { echo "FAIL: wineboot"; cat "$work/wineboot.log"; exit 1; }
fi
# Hidden windows need no display with the null graphics driver.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f > /dev/null 2>&1
wineserver -w
