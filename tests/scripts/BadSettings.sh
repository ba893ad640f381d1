#!/bin/sh
# A setting with an unusable value fails the call that needs it, with a message naming the
# setting, its value (unless it is a key) and what it takes.
# usage: BadSettings.sh ORLEKIN_TOOL
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/" ORLEKIN_UI=headless
"$tool" register > /dev/null || { echo "register failed"; exit 1; }
: > "$work/Help.chm"
failures=0
# check SETTING=VALUE "SCRIPT LINES" "EXPECTED FIRST ERROR LINE"
check() {
  got=$(printf "new f Orlekin.FuncStorage\n$2\n" | env "$1" "$tool" run | grep -m 1 ERROR)
  if [ "$got" != "$3" ]; then
    echo "with $1: got:  $got"
    echo "       wanted: $3"
    failures=$((failures + 1))
  fi
}
check ORLEKIN_CODEPAGE=abc 'call f UserID' \
  'ERROR: setting ORLEKIN_CODEPAGE="abc" is not usable: it takes a code page number that glibc iconv converts (936, 65001 for UTF-8, 1252, 28592, ...)'
check ORLEKIN_CODEPAGE=12345 'call f UserID' \
  'ERROR: setting ORLEKIN_CODEPAGE="12345" is not usable: it takes a code page number that glibc iconv converts (936, 65001 for UTF-8, 1252, 28592, ...)'
check ORLEKIN_UI=../curses 'call f Alert "x"' \
  "ERROR: the message box could not be shown: setting ORLEKIN_UI=\"../curses\" is not usable: it takes headless, or the name of a UI module beside the runtime (liborlekinrt-<name>.so), such as fltk: letters a-z, digits, '_' and '-'"
check ORLEKIN_HELP_VIEWER=' ' "call f OpenHelp \"$work/Help.chm\" \"\"" \
  'ERROR: setting ORLEKIN_HELP_VIEWER=" " is not usable: it takes a program, with arguments after blanks'
check ORLEKIN_DEFAULT_PASSWORD=secret12 'call f PassWord' \
  'ERROR: setting ORLEKIN_DEFAULT_PASSWORD (its value is not shown) is not usable: it takes 7 characters of UTF-8 text'
[ $failures = 0 ] || exit 1
echo "bad settings ok"
