#!/bin/sh
# The code search popup under Wine's X11 driver on the X display of the caller (xvfb-run): the
# VBScript client PopupClient.vbs shows the popup four times, and this script types into each
# with xdotool as a user would: a code and a digit that chooses a row, then Escape, then a code
# whose search fails, so that the error box shows above the popup that owns it, then drags in
# the list and on the code box and a double-click on a row. Screenshots of
# the popup and of the box go to SHOT_DIR.
# usage: PopupTest.sh WINDOWS_BIN_DIR SHOT_DIR
set -u
windows_bin=$(cd "$1" && pwd)
mkdir -p "$2" && shots=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/WinePrefix.sh"
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run under xvfb-run)"; exit 1; }
# Real windows on the display.
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f > /dev/null 2>&1
wineserver -w
mkdir -p "$work/bin" "$work/client"
cp "$windows_bin/Orlekin.dll" "$windows_bin/orlekinrt.dll" "$work/bin/"
wine regsvr32 /s "$(winpath "$work/bin/Orlekin.dll")" || fail "regsvr32 Orlekin.dll"

(cd "$work/client" && ORLEKIN_HOST_DIR="$(winpath "$work/client")\\" \
  timeout 150 wine cscript //nologo "$(winpath "$here/PopupClient.vbs")" > "$work/client.out" 2>&1) &
client=$!

# The visible window whose title is $1 (an anchored pattern), waited for up to 30 s.
window() { timeout 30 xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | head -n 1; }
popup() { window '^OrlekinCodeSearch$'; }
# Waits until the window $1 is no longer shown.
gone() {
  for _ in $(seq 100); do
    xwininfo -id "$1" 2> /dev/null | grep -q 'IsViewable' || return 0
    sleep 0.2
  done
  return 1
}
keys() { w=$1; shift; xdotool windowfocus --sync "$w" && xdotool key --delay 150 "$@"; }
# A screenshot that is not blank: more colours than the background and the frame.
shot() {
  import -window "$1" "$2" || { fail "no screenshot $2"; return; }
  colours=$(/usr/bin/convert "$2" -format %k info:)
  [ "$colours" -gt 8 ] || fail "the screenshot $2 is blank ($colours colours)"
}

# 1: the code B finds Bolt and Bar, the digit 2 chooses the second.
w=$(popup)
if [ -n "$w" ]; then
  keys "$w" b
  sleep 1.5  # the search delay and the repaint
  shot "$w" "$shots/popup-win32.png"
  keys "$w" 2
  gone "$w" || fail "the popup stayed after a digit"
else
  fail "the first popup did not show"
fi
# 2: Escape closes it without a choice.
w=$(popup)
if [ -n "$w" ]; then
  keys "$w" b Escape
  gone "$w" || fail "the popup stayed after Escape"
else
  fail "the second popup did not show"
fi
# 3: a code searched in a missing column: the error box belongs to the popup and is above it.
w=$(popup)
if [ -n "$w" ]; then
  keys "$w" a
  box=$(window '^cscript$')
  if [ -n "$box" ]; then
    # (Wine may have made the popup's X window anew by now.)
    w=$(popup)
    owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*window id # //p')
    [ -n "$owner" ] && [ -n "$w" ] && [ $((owner)) = $((w)) ] ||
      fail "the error box is owned by [$owner], not by the popup ($w)"
    order=$(xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p')
    below=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$w")" | cut -d: -f1)
    above=$(printf '%s\n' "$order" | grep -n -x "$(printf '0x%x' "$box")" | cut -d: -f1)
    # (xwininfo lists the top one first.)
    [ -n "$below" ] && [ -n "$above" ] && [ "$above" -lt "$below" ] ||
      fail "the error box ($above) is not above the popup ($below)"
    shot "$box" "$shots/error-box-win32.png"
    import -window root "$shots/screen-win32.png"
    keys "$box" Return
    gone "$box" || fail "the error box stayed after Enter"
    w=$(popup)  # (and again once the box is gone)
    [ -n "$w" ] && keys "$w" Escape
  else
    fail "no error box for a failing search"
    xdotool key --window "$w" Escape
  fi
  gone "$w" || fail "the third popup stayed after Escape"
else
  fail "the third popup did not show"
fi

# 4: a drag in the list moves the popup with the pointer; a double-click on row 3 chooses it.
w=$(popup)
if [ -n "$w" ]; then
  row3=$((24 + 3 * 17 + 8))  # the list's top, three rows of 17 pixels, half a row
  eval "$(xdotool getwindowgeometry --shell "$w")"
  x0=$X y0=$Y
  xdotool mousemove --window "$w" 40 "$row3" mousedown 1 mousemove_relative --sync 30 20 \
    mouseup 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$w")"
  [ "$((X - x0)),$((Y - y0))" = "30,20" ] ||
    fail "a drag by 30,20 moved the popup by $((X - x0)),$((Y - y0))"
  # Outside the list the window system moves it, as by a caption.
  x0=$X y0=$Y
  xdotool mousemove --window "$w" 30 10 mousedown 1 sleep 0.3 mousemove_relative --sync 15 10 \
    sleep 0.3 mouseup 1
  sleep 0.5
  eval "$(xdotool getwindowgeometry --shell "$w")"
  # (The view follows the model after every message: a move the model missed would be undone.)
  [ "$((X - x0)),$((Y - y0))" = "15,10" ] ||
    fail "a drag by 15,10 on the code box moved the popup by $((X - x0)),$((Y - y0))"
  xdotool mousemove --window "$w" 40 "$row3" click --repeat 2 --delay 80 1
  gone "$w" || { fail "the popup stayed after a double-click"; keys "$w" Escape; }
else
  fail "the fourth popup did not show"
fi

wait "$client"
tr -d '\r' < "$work/client.out" > "$work/client.txt"
cat "$work/client.txt"
expect() { grep -q -x -F "$1" "$work/client.txt" || fail "the client did not print: $1"; }
expect 'chosen 1: [Bar]'
expect 'chosen 2: []'
expect 'chosen 3: []'
expect 'chosen 4: [Washer]'
expect 'CLIENT-FINISHED'
wineserver -w
echo "popup tests: $failures failures"
[ "$failures" = 0 ]
