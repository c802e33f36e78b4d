#!/bin/sh
# window_test.sh: one test of the window, on the X server named by DISPLAY (started
# by run_under_xvfb.sh). The pictures are checked from outside, with window_x.
#   window_test.sh <case> <window_probe> <window_x> <twosurf>
#   key      the window is titled by the program's name, 640x480; getch shows the final
#            frame, ignores a waiting standard input, returns on a key press; closegraph
#            closes the window
#   close    closing the window makes getch return
#   live     while the drawing goes on, the window follows it without any getch; it
#            opens with the title the program set, and a new title shows at once
#   typeahead  a key pressed while the drawing goes on ends the getch that follows
#   twosurf  the demo shows its picture, the same as headless, and ends on a key
#   events   the input events of the window: named keys and characters, mouse buttons
#            with their positions, motion with the buttons held, the wheel, resizes
#            (the picture then shown at the whole-number scale that fits), the close
#   refused  an X server that refuses the program: it runs headless, prints nothing,
#            and getch reads standard input
set -u
case_name=$1 probe=$2 winx=$3 twosurf=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/window-test-XXXXXX") || exit 1
pid= refusing=
cleanup() {
  exec 5>&- 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "$refusing" ] && kill "$refusing" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*"
  for f in "$work/out" "$work/err"; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; cat "$f"; }
  done
  exit 1
}

# Waits up to $2 seconds for the line $1 in the program's output.
wait_line() {
  tries=0
  until grep -qx "$1" "$work/out" 2>/dev/null; do
    [ $tries -ge $(($2 * 20)) ] && fail "no \"$1\" within $2 s"
    kill -0 "$pid" 2>/dev/null || { grep -qx "$1" "$work/out" && return; fail "ended before \"$1\""; }
    tries=$((tries + 1))
    sleep 0.05
  done
}

# Starts the program in the background; its standard input is a pipe held open on
# descriptor 5, already holding a line that getch must leave alone.
start() {
  mkfifo "$work/in" || exit 1
  "$@" <"$work/in" >"$work/out" 2>"$work/err" &
  pid=$!
  exec 5>"$work/in"
  printf 'q\n' >&5
}

# The window of the title $1: sets id, checks the size.
find_window() {
  found=$("$winx" find "$1" 10) || fail "$found"
  id=${found%% *}
  [ "${found#* }" = 640x480 ] || fail "window size ${found#* }, not 640x480"
}

press_key() {
  command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 77; }
  xdotool windowfocus --sync "$id" key a || fail "xdotool could not press a key"
}

# The end of a probe run: getch returned with $1, the window went with closegraph,
# nothing was printed on standard error.
finish_probe() {
  wait_line "key $1" 10
  wait_line closed 10
  "$winx" gone "$title" 5 || fail "the window is still there after closegraph"
  exec 5>&-
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "the probe ended with status $status"
  [ -s "$work/err" ] && fail "something was printed on standard error"
  echo "PASS ($case_name)"
  exit 0
}

# The lines of file $1 occur in the program's output in that order, others between them.
in_order() {
  awk 'NR == FNR { want[++n] = $0; next } i < n && $0 == want[i + 1] { ++i } END { exit i == n ? 0 : 1 }' \
    "$1" "$work/out"
}

# Waits up to 10 s for the lines of file $1 in order.
wait_in_order() {
  tries=0
  until in_order "$1"; do
    [ $tries -ge 200 ] && fail "not reported in order: $(tr '\n' ',' <"$1")"
    tries=$((tries + 1))
    sleep 0.05
  done
}

case $case_name in
  key | close)
    start "$probe" still "$work/frame.img"
    wait_line "shown 1" 10
    title=window_probe
    find_window "$title"
    wait_line ready 10
    "$winx" match "$id" "$work/frame.img" 10 || fail "the window does not show the frame"
    sleep 0.3
    grep -q '^key' "$work/out" && fail "getch returned before any key"
    if [ "$case_name" = key ]; then
      press_key
      finish_probe 97
    fi
    "$winx" close "$id" || fail "could not ask the window to close"
    finish_probe -1
    ;;
  live)
    start "$probe" live "$work/frame.img" "$work/flag"
    wait_line "shown 1" 10
    find_window "stripes — probe"
    wait_line stripes 10
    "$winx" match "$id" "$work/frame.img" 10 || fail "the window did not follow the drawing"
    grep -q '^ready' "$work/out" && fail "the probe went on before the stripes were seen"
    touch "$work/flag"
    wait_line ready 10
    title="scene — probe"
    found=$("$winx" find "$title" 10) || fail "the new title is not shown: $found"
    [ "${found%% *}" = "$id" ] || fail "the new title is on another window"
    "$winx" match "$id" "$work/frame.img" 10 || fail "the window does not show the final frame"
    press_key
    finish_probe 97
    ;;
  typeahead)
    start "$probe" live "$work/frame.img" "$work/flag"
    wait_line "shown 1" 10
    find_window "stripes — probe"
    title="scene — probe"
    wait_line stripes 10
    press_key
    sleep 0.3 # several refreshes: the key has been taken from the server while drawing
    touch "$work/flag"
    finish_probe 97
    ;;
  twosurf)
    mkdir "$work/headless" "$work/shown" || exit 1
    (cd "$work/headless" && env -u DISPLAY -u WAYLAND_DISPLAY "$twosurf" now) || fail "headless twosurf failed"
    cd "$work/shown" || exit 1
    start "$twosurf"
    find_window twosurf
    tries=0
    until [ -s 2SUP1.IMG ]; do
      [ $tries -ge 1200 ] && fail "no 2SUP1.IMG within 60 s"
      kill -0 "$pid" 2>/dev/null || fail "twosurf ended before waiting for a key"
      tries=$((tries + 1))
      sleep 0.05
    done
    cmp -s 2SUP1.IMG ../headless/2SUP1.IMG || fail "the picture differs from the headless one"
    "$winx" match "$id" 2SUP1.IMG 20 || fail "the window does not show the picture"
    press_key
    wait "$pid"
    status=$?
    pid=
    [ $status -eq 0 ] || fail "twosurf ended with status $status"
    "$winx" gone twosurf 5 || fail "the window is still there after twosurf ended"
    [ -s "$work/err" ] && fail "something was printed on standard error"
    echo "PASS ($case_name)"
    ;;
  events)
    command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 77; }
    start "$probe" events "$work/frame.img"
    wait_line "shown 1" 10
    title=window_probe
    find_window "$title"
    wait_line ready 10
    "$winx" match "$id" "$work/frame.img" 10 || fail "the window does not show the frame"
    xdotool windowfocus --sync "$id" key Up Down Left Right Prior Next Home End Escape plus minus KP_Add \
      KP_Subtract a shift+a Shift_L F5 z || fail "xdotool could not press the keys"
    printf 'key %s\n' 256 257 258 259 260 261 262 263 27 43 45 43 45 97 97 0 122 >"$work/keys"
    wait_in_order "$work/keys"
    [ "$(grep -c '^key' "$work/out")" -eq 17 ] || fail "keys reported that were not pressed (a modifier?)"
    xdotool mousemove --window "$id" 100 50 sleep 0.1 mousedown 1 mousemove --window "$id" 130 70 sleep 0.1 \
      mouseup 1 click 4 click 5 click --repeat 2 4 || fail "xdotool could not use the mouse"
    printf '%s\n' "motion 100 50 0" "press 1 100 50" "motion 130 70 1" "release 1 130 70" "wheel 1" "wheel -1" \
      "wheel 1" "wheel 1" >"$work/mouse"
    wait_in_order "$work/mouse"
    xdotool windowmove --sync "$id" 0 0 || fail "xdotool could not move the window"  # all of it on the screen
    for size in 1300x1000 900x500 640x480; do
      xdotool windowsize "$id" "${size%x*}" "${size#*x}" || fail "xdotool could not resize the window"
      echo "resize ${size%x*} ${size#*x}" >"$work/resize"
      wait_in_order "$work/resize"
      "$winx" match "$id" "$work/frame.img" 10 || fail "at $size the window does not show the frame to fit"
    done
    "$winx" close "$id" || fail "could not ask the window to close"
    wait_line close 10
    wait_line closed 10
    exec 5>&-
    wait "$pid"
    status=$?
    pid=
    [ $status -eq 0 ] || fail "the probe ended with status $status"
    echo "PASS ($case_name)"
    exit 0
    ;;
  refused)
    command -v xauth >/dev/null 2>&1 || { echo "xauth is not installed"; exit 77; }
    # A second server that admits only holders of a cookie the probe does not have.
    xauth -f "$work/cookies" add :0 . "$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" >/dev/null 2>&1 ||
      fail "xauth could not write a cookie"
    Xvfb -displayfd 4 -auth "$work/cookies" -nolisten tcp -noreset 4>"$work/refusing" 2>/dev/null &
    refusing=$!
    tries=0
    until grep -q '^[0-9]' "$work/refusing" 2>/dev/null; do
      [ $tries -ge 200 ] && { echo "the second Xvfb did not start"; exit 77; }
      tries=$((tries + 1))
      sleep 0.05
    done
    start env DISPLAY=":$(head -n 1 "$work/refusing")" XAUTHORITY=/dev/null "$probe" still "$work/frame.img"
    wait_line "shown 0" 10
    title=window_probe
    finish_probe 113
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
