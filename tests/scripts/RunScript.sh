#!/bin/sh
# Runs one host script against a fresh registry, host and profile directory, and compares what
# the tool prints with the expected output beside the script.
# usage: RunScript.sh ORLEKIN_TOOL SCRIPT.orl   (expects SCRIPT.expected; exit status in SCRIPT.status, default 0)
set -u
tool=$1
script=$2
expected=${script%.orl}.expected
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/host/" \
       ORLEKIN_PROFILE_DIR="$work/profile" ORLEKIN_UI=headless
mkdir -p "$work/host" "$work/profile"
"$tool" register > /dev/null || { echo "register failed"; exit 1; }
cd "$work/host"
"$tool" run "$script" > "$work/out" 2> "$work/err"
status=$?
want_status=0
[ -f "${script%.orl}.status" ] && want_status=$(cat "${script%.orl}.status")
# The work directory differs on every run; scripts see it as WORK.
sed "s|$work|WORK|g" "$work/out" > "$work/out.norm"
if ! diff -u "$expected" "$work/out.norm"; then
  cat "$work/err"
  exit 1
fi
if [ "$status" != "$want_status" ]; then
  echo "exit status $status, expected $want_status"
  cat "$work/err"
  exit 1
fi
exit 0
