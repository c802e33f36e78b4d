#!/bin/sh
# unseen_display.sh: with no display, or with SDL's dummy or offscreen video driver
# (which show nothing to anyone) even where a display is named, twosurf runs
# headless: it loads no window library, its getch reads standard input (here
# /dev/null, so it returns at once), it ends with status 0 within the time bound,
# and it draws the same picture as a plain headless run.
#   unseen_display.sh <twosurf>
set -u
twosurf=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/unseen-display-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($1): $2"
  [ -s "$work/err" ] && { echo "--- standard error:"; grep -v '^ *[0-9]*: *\(file=\|find library\|search path\|trying file\|$\)' "$work/err" | head -20; }
  exit 1
}

mkdir "$work/plain" && (cd "$work/plain" && env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$twosurf" x) ||
  fail plain "a headless run failed"

# name | DISPLAY | SDL_VIDEODRIVER (- for unset)
while read -r name display driver; do
  mkdir "$work/$name" || exit 1
  set -- env -u WAYLAND_DISPLAY -u DISPLAY -u SDL_VIDEODRIVER
  [ "$display" = - ] || set -- "$@" DISPLAY="$display"
  [ "$driver" = - ] || set -- "$@" SDL_VIDEODRIVER="$driver"
  # LD_DEBUG=files: the dynamic loader names every library it loads, dlopen's too.
  (cd "$work/$name" && LD_DEBUG=files timeout 20 "$@" "$twosurf" </dev/null >"$work/out" 2>"$work/err")
  status=$?
  [ $status -eq 124 ] && fail "$name" "twosurf still waited after 20 s"
  [ $status -eq 0 ] || fail "$name" "twosurf ended with status $status"
  grep -q 'file=libSDL2' "$work/err" && fail "$name" "the window library was loaded"
  cmp -s "$work/$name/2SUP1.IMG" "$work/plain/2SUP1.IMG" || fail "$name" "the picture differs from a headless run's"
  echo "PASS ($name)"
done <<CASES
no_display - -
dummy :0 dummy
offscreen :0 offscreen
unseen_list_in_capitals :0 DUMMY,Offscreen
dummy_alone - dummy
CASES
