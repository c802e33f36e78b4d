#!/bin/sh
# run_under_xvfb.sh: runs a command with DISPLAY set to a private Xvfb server of its
# own, on a free display number, and stops the server afterwards. Its screen is
# large enough for a window showing the frame at scale 2.
#   run_under_xvfb.sh command [arguments...]
# Exit status: the command's, or 77 (a skipped test) when no X server can be started.
set -u
skip=77
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "run_under_xvfb: Xvfb is not installed"
  exit $skip
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run-XXXXXX") || exit $skip
# -displayfd: the server takes the first free display number and writes it once it
# accepts connections, so two runs at the same time never collide. -noreset: by
# default the server resets when its last client leaves, and hangs up on a client
# that connects meanwhile (a program that closes its window and opens another).
Xvfb -displayfd 3 -screen 0 2000x1200x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server=$!
stop() {
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

tries=0
until grep -q '^[0-9]' "$work/display" 2>/dev/null; do
  if ! kill -0 "$server" 2>/dev/null || [ $tries -ge 200 ]; then
    echo "run_under_xvfb: Xvfb did not start:"
    cat "$work/xvfb.log"
    exit $skip
  fi
  tries=$((tries + 1))
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
"$@"
status=$?
exit $status
