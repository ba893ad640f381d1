#!/bin/bash
# The sample frame started for real on the X display: a letter typed into the module's code
# field opens the code search under the field, a digit chooses, and the module's fields show the
# chosen item (the frame reports them on standard output). Saves a screenshot of the open popup.
# usage: FrameOnScreen.sh BIN_DIR ITEMS.TXT SCREENSHOT.png      (exit 77: no display here)
set -u
bin=$1 items=$2 shot=$3
[ -n "${DISPLAY:-}" ] && xdotool getmouselocation > /dev/null 2>&1 || { echo "needs an X display and xdotool"; exit 77; }
work=$(mktemp -d)
frame_pid=
cleanup() {
  [ -n "$frame_pid" ] && kill "$frame_pid" 2> /dev/null && wait "$frame_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# Keys go to the focused window: on-screen tests take turns on one display.
exec 9> "/tmp/orlekin-screen${DISPLAY//\//_}.lock"
flock 9

export ORLEKIN_REGISTRY_DIR="$work/registry" ORLEKIN_HOST_DIR="$work/host/" \
       ORLEKIN_PROFILE_DIR="$work/profile" ORLEKIN_UI=fltk
mkdir -p "$work/host" "$work/profile"
"$bin/orlekin" register > /dev/null || fail "register"
mkfifo "$work/out"
"$bin/orlekin-frame" "$items" > "$work/out" 2> "$work/err" &
frame_pid=$!
exec 3< "$work/out"
# The frame's next line of standard output, within 20 seconds.
next_line() { read -r -t 20 line <&3 || fail "the frame said nothing (stderr: $(cat "$work/err"))"; }

next_line
[ "$line" = READY ] || fail "expected READY, got: $line"
frame=$(timeout 20 xdotool search --sync --onlyvisible --name '^Orlekin' | head -n1)
[ -n "$frame" ] || fail "no frame window"
xdotool windowfocus --sync "$frame" type b

next_line
case $line in FIELD*) ;; *) fail "expected FIELD, got: $line" ;; esac
eval "$(echo "${line#FIELD }" | tr ' ' '\n' | sed 's/^/field_/')"
popup=$(timeout 20 xdotool search --sync --onlyvisible --class '^OrlekinCodeSearch$' | head -n1)
[ -n "$popup" ] || fail "no popup"
eval "$(xdotool getwindowgeometry --shell "$popup" | grep -E '^(X|Y)=')"
# Under the caret of the code field: 3 pixels into it, then 18 down and 2 to the left.
[ "$Y" -eq $((field_y + 3 + 18)) ] || fail "popup top $Y, field top $field_y"
[ "$X" -ge "$field_x" ] && [ "$X" -le $((field_x + 40)) ] || fail "popup left $X, field left $field_x"
import -window "$popup" "$shot" || fail "no screenshot"
xdotool windowfocus --sync "$popup" key 2

next_line
[ "$line" = "CHOSEN code=0002 name=圆珠笔 variant=红色 unit=个 price=4.40" ] || fail "chose: $line"
echo "popup at $X,$Y under the field at $field_x,$field_y; $line"
