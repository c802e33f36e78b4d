#!/bin/sh
# show_test.sh: the interactive surfkit show on the X server named by DISPLAY
# (started by run_under_xvfb.sh), driven with synthesized input (xdotool) and
# looked at from outside (window_x). The scene is examples/scenes/twosurf.toml,
# whose own view is direction (2, 1, 1), scale 25, eye distance 10000, but for
# the figure case's (a small figure scene).
#   show_test.sh <case> <surfkit> <window_x> <scene.toml>
#   arrows  two Left and one Up arrow: s saves what the window shows (its pixels
#           equal the IMG through the palette and the PNG), the saved direction is
#           the scene's turned by +10 degrees about z and -5 in elevation, and
#           surfkit render --view of it draws the same image, unlike the scene's own;
#           the title names the view; q ends with status 0
#   drag    a drag of 40 pixels left-right and 20 up: turned by -20 and -10 degrees
#   zoom    the wheel twice up, minus once, Page Down once: scale 25 * 1.1, eye
#           10000 * 1.1, the direction still the scene's own numbers
#   home    after turns and zooms, Home (and r) give the scene's own picture exactly
#   resize  the picture at the whole-number scale that fits the window, centred on black
#   burst   a hundred motion events in one go draw far fewer frames; the last frame
#           is the last view
#   close   closing the window ends the show with status 0
#   figure  a figure scene is drawn at the window's size: resized to 320x240 and
#           dragged, it draws drafts of 4 samples, then the full figure once the view
#           rests; s saves that as NAME-1.png (the window shows it) and NAME-1.toml,
#           of which surfkit render --view writes the same PNG byte for byte; closed
#           while a full frame is due or drawn off the event thread, it ends with 0
set -u
case_name=$1 surfkit=$2 winx=$3 scene=$4
name=${scene##*/} && name=${name%%.*}
png_rgb="$(cd "$(dirname "$0")" && pwd)/png_rgb.py"
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is not installed"; exit 77; }
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed"; exit 77; }
work=$(mktemp -d "${TMPDIR:-/tmp}/show-test-XXXXXX") || exit 1
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case_name): $*"
  for f in "$work/out" "$work/err" "$work/frames"; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 20 "$f"; }
  done
  exit 1
}

frames() { [ -f "$work/frames" ] && wc -l <"$work/frames" || echo 0; }

# Waits up to 20 s until the frame log holds $1 lines or more.
wait_frames() {
  tries=0
  until [ "$(frames)" -ge "$1" ]; do
    [ $tries -ge 400 ] && fail "fewer than $1 frames drawn within 20 s"
    kill -0 "$pid" 2>/dev/null || fail "the show ended early"
    tries=$((tries + 1))
    sleep 0.05
  done
}

# The show of the scene, in directory show; id is its window.
start() {
  mkdir -p "$work/show" && cd "$work/show" || exit 1
  "$surfkit" show "$scene" --frame-log "$work/frames" </dev/null >"$work/out" 2>"$work/err" &
  pid=$!
  found=$("$winx" find "$name —*" 20) || fail "$found"
  id=${found%% *}
  wait_frames 1
  xdotool windowfocus --sync "$id" || fail "xdotool could not focus the window"
}

keys() { xdotool key --window "$id" --delay 20 "$@" || fail "xdotool could not press $*"; }
# The key that ends the show: xdotool may find the window gone before it lets go.
last_key() { xdotool key --window "$id" "$1" 2>/dev/null; }

# The end: the show ends with status 0, having printed nothing on standard error.
finish() {
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    [ $tries -ge 200 ] && fail "the show did not end within 10 s"
    tries=$((tries + 1))
    sleep 0.05
  done
  wait "$pid"
  status=$?
  pid=
  [ $status -eq 0 ] || fail "the show ended with status $status"
  [ -s "$work/err" ] && fail "something was printed on standard error"
  echo "PASS ($case_name)"
  exit 0
}

# The scene drawn headless by surfkit render into directory $1 (with the view
# file $2 if given); sets image to the IMG file it wrote.
render() {
  mkdir -p "$work/$1" || exit 1
  (cd "$work/$1" && "$surfkit" render "$scene" ${2:+--view "$2"} -o render.png) || fail "surfkit render failed"
  image=$(ls "$work/$1"/*.IMG)
  [ -f "$image" ] || fail "surfkit render wrote no image"
}

# Presses s and checks what it saved: base is NAME-N of the save.
saves=0
save() {
  saves=$((saves + 1))
  base=$name-$saves
  keys s
  tries=0
  until grep -qx "saved $base.IMG $base.png $base.toml" "$work/out"; do
    [ $tries -ge 400 ] && fail "no \"saved $base...\" within 20 s"
    tries=$((tries + 1))
    sleep 0.05
  done
  saved_title=$("$winx" title "$id")  # at once: the title says what was saved for two seconds
  "$winx" match "$id" "$base.IMG" 10 || fail "the window does not show $base.IMG"
  python3 "$png_rgb" "$base.png" >"$work/saved.rgb" || fail "$base.png cannot be read"
  "$winx" match-rgb "$id" "$work/saved.rgb" 10 || fail "the window does not show $base.png"
  render "view$saves" "$work/show/$base.toml"
  cmp -s "$image" "$base.IMG" || fail "surfkit render --view $base.toml draws another picture"
  python3 "$png_rgb" "$work/view$saves/render.png" | cmp -s - "$work/saved.rgb" ||
    fail "surfkit render --view $base.toml -o writes another PNG"
}

# The saved view's numbers: sets direction (three, space-separated), scale, eye.
read_view() {
  direction=$(sed -n 's/^direction = \[\(.*\)\]$/\1/p' "$1" | tr -d ,)
  scale=$(sed -n 's/^scale = //p' "$1")
  eye=$(sed -n 's/^eye_distance = //p' "$1")
  [ -n "$direction" ] && [ -n "$scale" ] && [ -n "$eye" ] || fail "$1 lacks direction, scale or eye_distance"
}

# The direction $1 is (2, 1, 1) turned by $2 degrees about z and $3 in elevation.
check_turn() {
  awk -v d="$1" -v turn_az="$2" -v turn_el="$3" 'BEGIN {
    split(d, v, " "); pi = atan2(0, -1)
    az = atan2(v[2], v[1]) * 180 / pi; el = atan2(v[3], sqrt(v[1] ^ 2 + v[2] ^ 2)) * 180 / pi
    want_az = atan2(1, 2) * 180 / pi + turn_az; want_el = atan2(1, sqrt(5)) * 180 / pi + turn_el
    len = sqrt(v[1] ^ 2 + v[2] ^ 2 + v[3] ^ 2)
    bad = (az - want_az) ^ 2 > 1e-18 || (el - want_el) ^ 2 > 1e-18 || (len - sqrt(6)) ^ 2 > 1e-24
    if (bad) printf "direction %s: az %.12f el %.12f length %.15f, want az %.12f el %.12f\n", d, az, el, len, want_az, want_el
    exit bad }' || fail "the saved direction is not the scene's turned by $2 and $3 degrees"
}

# The scene's own picture, to tell a turned one from.
if [ "$case_name" != figure ]; then
  render plain
  plain=$image
fi

# The frame log's last line ends with $1 (within 20 s).
wait_last_frame() {
  tries=0
  until tail -n 1 "$work/frames" | grep -q -- "$1\$"; do
    [ $tries -ge 400 ] && fail "the last frame does not end with \"$1\""
    kill -0 "$pid" 2>/dev/null || fail "the show ended early"
    tries=$((tries + 1))
    sleep 0.05
  done
}

case $case_name in
  arrows)
    start
    keys Left Left Up
    save
    read_view "$base.toml"
    check_turn "$direction" 10 -5
    [ "$scale" = 25.0 ] && [ "$eye" = 10000.0 ] || fail "scale $scale, eye $eye: not the scene's own"
    cmp -s "$base.IMG" "$plain" && fail "the turned picture is the scene's own"
    # The title: the view, and for two seconds after s what was saved.
    case $saved_title in
      "twosurf — az 36.6° el 19.1° zoom 1.00 eye 1.00 — "*" ms — saved $base") ;;
      *) fail "the title after s is \"$saved_title\"" ;;
    esac
    keys Prior
    tries=0
    until case $("$winx" title "$id") in "twosurf — az 36.6° el 19.1° zoom 1.00 eye 0.91 — "*" ms") true ;; *) false ;; esac
    do
      [ $tries -ge 200 ] && fail "after Page Up the title is \"$("$winx" title "$id")\""
      tries=$((tries + 1))
      sleep 0.05
    done
    last_key q
    finish
    ;;
  drag)
    start
    xdotool mousemove --window "$id" 300 200 mousedown 1 mousemove --window "$id" 320 210 \
      mousemove --window "$id" 340 180 mouseup 1 || fail "xdotool could not drag"
    save
    read_view "$base.toml"
    check_turn "$direction" -20 -10
    cmp -s "$base.IMG" "$plain" && fail "the turned picture is the scene's own"
    last_key Escape
    finish
    ;;
  zoom)
    start
    xdotool mousemove --window "$id" 300 200 click 4 click 4 || fail "xdotool could not turn the wheel"
    keys minus Next
    save
    read_view "$base.toml"
    [ "$direction" = "2.0 1.0 1.0" ] || fail "direction $direction: not the scene's own numbers"
    awk -v s="$scale" -v e="$eye" 'BEGIN { exit !((s / 27.5 - 1) ^ 2 < 1e-28 && (e / 11000 - 1) ^ 2 < 1e-28) }' ||
      fail "scale $scale, eye $eye: not 25 and 10000 times 1.1"
    cmp -s "$base.IMG" "$plain" && fail "the zoomed picture is the scene's own"
    last_key q
    finish
    ;;
  home)
    start
    keys Left Down plus Prior
    xdotool mousemove --window "$id" 300 200 mousedown 1 mousemove --window "$id" 310 230 mouseup 1 click 5 ||
      fail "xdotool could not use the mouse"
    keys Home
    save
    cmp -s "$base.IMG" "$plain" || fail "after Home the picture is not the scene's own"
    grep -qx 'direction = \[2.0, 1.0, 1.0\]' "$base.toml" && grep -qx 'scale = 25.0' "$base.toml" &&
      grep -qx 'eye_distance = 10000.0' "$base.toml" || fail "after Home the view is not the scene's: $(cat "$base.toml")"
    keys Right r
    save
    cmp -s "$base.IMG" "$plain" || fail "after r the picture is not the scene's own"
    last_key q
    finish
    ;;
  resize)
    start
    save
    xdotool windowmove --sync "$id" 0 0 || fail "xdotool could not move the window"  # all of it on the screen
    for size in 1300x1000 700x520 1920x1000; do
      xdotool windowsize "$id" "${size%x*}" "${size#*x}" || fail "xdotool could not resize the window"
      "$winx" match "$id" "$base.IMG" 10 || fail "at $size the window does not show the picture to fit"
    done
    last_key q
    finish
    ;;
  burst)
    start
    xdotool mousemove --window "$id" 200 200 mousedown 1 sleep 0.2 || fail "xdotool could not press the button"
    wait_frames 1
    before=$(frames)
    # One xdotool run: a hundred motions of a pixel each, as fast as it sends them.
    set -- mousemove --window "$id" 200 200
    x=200
    while [ $x -lt 300 ]; do
      x=$((x + 1))
      set -- "$@" mousemove --window "$id" $x 200
    done
    xdotool "$@" mouseup 1 || fail "xdotool could not move the mouse"
    # The last frame is the last view: turned by -50 degrees, and no frame after it.
    want=$(awk 'BEGIN { printf "%.9f", atan2(1, 2) * 180 / atan2(0, -1) - 50 }')
    tries=0
    until [ "$(tail -n 1 "$work/frames" | awk '{ printf "%.9f", $4 }')" = "$want" ]; do
      [ $tries -ge 400 ] && fail "the last frame is not at azimuth $want"
      tries=$((tries + 1))
      sleep 0.05
    done
    sleep 0.5
    [ "$(tail -n 1 "$work/frames" | awk '{ printf "%.9f", $4 }')" = "$want" ] || fail "a frame came after the last view"
    drawn=$(($(frames) - before))
    echo "a hundred motions drew $drawn frames"
    [ $drawn -le 25 ] || fail "a hundred motions drew $drawn frames"
    last_key q
    finish
    ;;
  close)
    start
    "$winx" close "$id" || fail "could not ask the window to close"
    finish
    ;;
  vanished)
    # Another client destroys the window while a frame is drawn: a close.
    TMPDIR=$work/tmp && export TMPDIR && mkdir -p "$TMPDIR"
    start
    keys Left Left Left
    "$winx" destroy "$id" || fail "could not destroy the window"
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ $tries -lt 200 ]; do tries=$((tries + 1)); sleep 0.05; done
    kill -0 "$pid" 2>/dev/null || [ -z "$(ls -A "$TMPDIR")" ] || fail "the private directory is left: $(ls -A "$TMPDIR")"
    finish
    ;;
  figure)
    start
    grep -q " size 640x480 samples 16\$" "$work/frames" || fail "the first frame is not the full figure at 640x480"
    xdotool windowsize "$id" 320 240 || fail "xdotool could not resize the window"
    wait_last_frame " size 320x240 samples 16"
    before=$(frames)
    xdotool mousemove --window "$id" 100 100 mousedown 1 mousemove --window "$id" 120 110 \
      mousemove --window "$id" 140 90 mouseup 1 || fail "xdotool could not drag"
    tries=0
    until tail -n +"$((before + 1))" "$work/frames" | grep -q " size 320x240 samples 4\$"; do
      [ $tries -ge 400 ] && fail "the drag drew no draft of 4 samples"
      tries=$((tries + 1))
      sleep 0.05
    done
    wait_last_frame " size 320x240 samples 16"
    drawn=$(frames)
    base=$name-1
    keys s
    tries=0
    until grep -qx "saved $base.png $base.toml" "$work/out"; do
      [ $tries -ge 400 ] && fail "no \"saved $base.png $base.toml\" within 20 s"
      tries=$((tries + 1))
      sleep 0.05
    done
    [ "$(frames)" -eq "$drawn" ] || fail "s drew another frame of a view at rest"
    python3 "$png_rgb" "$base.png" >"$work/saved.rgb" || fail "$base.png cannot be read"
    [ "$(wc -c <"$work/saved.rgb")" -eq $((320 * 240 * 3)) ] || fail "$base.png is not 320x240"
    "$winx" match-rgb "$id" "$work/saved.rgb" 10 320x240 || fail "the window does not show $base.png"
    mkdir -p "$work/view" || exit 1
    (cd "$work/view" && "$surfkit" render "$scene" --view "$work/show/$base.toml" -q -o render.png) ||
      fail "surfkit render --view $base.toml failed"
    cmp -s "$work/view/render.png" "$base.png" || fail "surfkit render --view $base.toml writes another PNG"
    (cd "$work/view" && "$surfkit" render "$scene" --size 320x240 -q -o own.png) || fail "surfkit render failed"
    cmp -s "$work/view/own.png" "$base.png" && fail "the turned figure is the scene's own"
    # Closed while the full frame of a new view is due or being drawn off the
    # event thread: the show ends as promptly, status 0.
    keys Left
    "$winx" close "$id" || fail "could not ask the window to close"
    finish
    ;;
  *)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
