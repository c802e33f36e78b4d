#!/bin/sh
# surfimg_show.sh: surfimg show on a private Xvfb server: the window opens at
# 640x480 showing the picture, titled by the image, and a key press ends the tool
# with status 0.
#   surfimg_show.sh <surfimg> <window_x>
# Exit status 77 (skipped) when Xvfb or xdotool is missing or no server starts.
set -u
surfimg=$1 window_x=$2
for tool in Xvfb xdotool; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool is not installed"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/surfimg-show-XXXXXX") || exit 1
server= pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  [ -s "$work/err" ] && { echo "--- surfimg's standard error:"; cat "$work/err"; }
  exit 1
}

# -displayfd: the server picks a free display and names it once it accepts clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
tries=0
until grep -q '^[0-9]' "$work/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then echo "Xvfb did not start"; exit 77; fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER

# A whole screen of colour 14, yellow (#FFFF55 in the palette).
head -c 307200 /dev/zero | tr '\000' '\016' >"$work/pic.img"
"$surfimg" show "$work/pic.img" </dev/null >"$work/out" 2>"$work/err" &
pid=$!

id=$(timeout 10 xdotool search --sync --onlyvisible --name "pic.img .* surfimg$" 2>/dev/null | head -n 1)
[ -n "$id" ] || fail "no window within 10 s"
xdotool getwindowgeometry "$id" | grep -q 'Geometry: 640x480' || fail "the window is not 640x480"

# Every pixel of the window, looked at from outside, is the picture's yellow.
"$window_x" match "$id" "$work/pic.img" 5 || fail "the window does not show the picture"

xdotool windowfocus --sync "$id" key a || fail "xdotool could not press a key"
tries=0
while kill -0 "$pid" 2>/dev/null; do
  [ $tries -ge 100 ] && fail "surfimg did not end within 10 s of the key"
  tries=$((tries + 1))
  sleep 0.1
done
wait "$pid"
status=$?
pid=
[ $status -eq 0 ] || fail "exit status $status after the key"
[ -s "$work/err" ] && fail "surfimg printed on standard error"
echo "surfimg show: window shown, ended by a key"
exit 0
