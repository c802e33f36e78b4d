#!/bin/sh
# Four runs of twosurf at once in one directory, twenty rounds: every run ends
# with status 0, and after each round 2SUP1.IMG and 2SUP1.DAT are byte for byte
# a solo run's (each file one run's whole output) with nothing else beside them.
#   concurrent_runs.sh TWOSURF WORK_DIR
twosurf=$1
work=$2
rm -rf "$work"
mkdir -p "$work/solo" "$work/shared" || exit 1
fail() { echo "concurrent_runs: $*" >&2; exit 1; }

(cd "$work/solo" && "$twosurf" now </dev/null) || fail "solo run failed"
[ "$(cd "$work/solo" && ls -A | tr '\n' ' ')" = "2SUP1.DAT 2SUP1.IMG " ] || fail "solo run left: $(ls -A "$work/solo")"

round=1
while [ $round -le 20 ]; do
  rm -f "$work/shared/"* "$work/shared/".[!.]* 2>/dev/null
  pids=""
  for run in 1 2 3 4; do
    (cd "$work/shared" && exec "$twosurf" now </dev/null) &
    pids="$pids $!"
  done
  for pid in $pids; do
    wait "$pid" || fail "round $round: a run ended with status $?"
  done
  for file in 2SUP1.IMG 2SUP1.DAT; do
    cmp -s "$work/solo/$file" "$work/shared/$file" || fail "round $round: $file differs from a solo run's"
  done
  left=$(cd "$work/shared" && ls -A | tr '\n' ' ')
  [ "$left" = "2SUP1.DAT 2SUP1.IMG " ] || fail "round $round: the directory holds $left"
  round=$((round + 1))
done
rm -rf "$work"
