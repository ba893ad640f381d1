#!/bin/sh
# `run --echo` prints each command and comment before its result; `run --strict` exits 1 once a
# command failed (a syntax error still gives 2), and plain `run` exits 0 either way.
# usage: EchoAndStrict.sh ORLEKIN_TOOL
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/" ORLEKIN_UI=headless
"$tool" register > /dev/null || { echo "register failed"; exit 1; }
fail() { echo "$*"; exit 1; }

printf '# --- Money\r\nnew f Orlekin.FuncStorage\n\n  call f MoneyToChinese "12.5"\ncall f NoSuchMember\n' > "$work/s.orl"
got=$("$tool" run --echo "$work/s.orl"); status=$?
want='# --- Money
> new f Orlekin.FuncStorage
ok

>   call f MoneyToChinese "12.5"
拾贰圆伍角整
> call f NoSuchMember
ERROR: NoSuchMember: unknown member name (DISP_E_UNKNOWNNAME)'
[ "$got" = "$want" ] || fail "echo printed:
$got"
[ $status = 0 ] || fail "plain run exited $status after a failed command"

"$tool" run --strict "$work/s.orl" > /dev/null; status=$?
[ $status = 1 ] || fail "strict run exited $status after a failed command, not 1"
printf 'new f Orlekin.FuncStorage\n' | "$tool" run --strict > /dev/null; status=$?
[ $status = 0 ] || fail "strict run exited $status without a failure"
printf 'call\ncall f X\n' | "$tool" run --strict > /dev/null; status=$?
[ $status = 2 ] || fail "strict run exited $status after a syntax error, not 2"
"$tool" run --bogus "$work/s.orl" > /dev/null 2>&1; status=$?
[ $status = 1 ] || fail "an unknown option exited $status, not the usage status 1"
"$tool" run "$work" > /dev/null 2> "$work/err"; status=$?
[ $status = 1 ] && grep -q "cannot read $work" "$work/err" ||
  fail "a directory as the script exited $status: $(cat "$work/err")"
if [ -c /dev/full ]; then  # the device of a full disk, where the system has it
  "$tool" run "$work/s.orl" > /dev/full 2> "$work/err"; status=$?
  [ $status = 1 ] && grep -q "cannot write the output" "$work/err" ||
    fail "output lost to a full disk exited $status: $(cat "$work/err")"
fi
echo "echo and strict ok"
