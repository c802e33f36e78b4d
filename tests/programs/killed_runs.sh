#!/bin/sh
# Programs ended by a signal leave no file of theirs behind: no temporary file,
# and every output that is there is whole (the same bytes as a finished run's).
#   killed_runs.sh WORK_DIR SIGNAL ROUNDS NAME [--inputs PROGRAM ARG... --] COMMAND...
# NAME names the case; COMMAND runs in a fresh directory holding copies of the
# files that PROGRAM ARG... (run first, in WORK_DIR/inputs) left there. SIGNAL is a signal name (KILL, TERM, ...),
# or XFSZ-LIMIT: the command runs under "ulimit -f 250" with the file-size signal
# at its default. The signals land at random moments within a finished run's time
# (a shell starts background commands with SIGINT ignored, so INT would test nothing).
work=$1
signal=$2
rounds=$3
name=$4
shift 4
fail() { echo "killed_runs $name: $*" >&2; exit 1; }

rm -rf "$work/inputs"
if [ "$1" = --inputs ]; then
  shift
  mkdir -p "$work/inputs" || exit 1
  prepare=""
  while [ $# -gt 0 ] && [ "$1" != -- ]; do prepare="$prepare \"$1\""; shift; done
  shift
  (cd "$work/inputs" && eval "exec $prepare" </dev/null >/dev/null 2>&1) || fail "the inputs could not be made"
fi

run_dir() {  # a fresh directory with the inputs
  rm -rf "$1"
  mkdir -p "$1" || exit 1
  if [ -d "$work/inputs" ]; then cp -p "$work/inputs/"* "$1/" || exit 1; fi
}

# The finished run: its outputs and its time, in milliseconds.
run_dir "$work/whole"
start=$(date +%s%N)
(cd "$work/whole" && exec "$@" </dev/null >/dev/null 2>&1) || fail "a run without signals failed"
took=$((($(date +%s%N) - start) / 1000000 + 1))

check_left() {  # every file there is one of the finished run's, whole
  for file in $(cd "$1" && ls -A); do
    [ -f "$work/whole/$file" ] || fail "$2: left $file"
    cmp -s "$work/whole/$file" "$1/$file" || fail "$2: $file is not whole"
  done
}

if [ "$signal" = XFSZ-LIMIT ]; then
  run_dir "$work/limited"
  (cd "$work/limited" && ulimit -f 250 && trap - XFSZ && exec "$@" </dev/null >/dev/null 2>&1)
  status=$?
  [ $status -eq 153 ] || fail "under ulimit -f 250 the status is $status, not 153 (SIGXFSZ)"
  check_left "$work/limited" "under ulimit -f 250"
  rm -rf "$work"
  exit 0
fi

round=1
while [ $round -le "$rounds" ]; do
  run_dir "$work/round"
  (cd "$work/round" && exec "$@" </dev/null >/dev/null 2>&1) &
  pid=$!
  # A moment between 0 and the finished run's time.
  delay=$(awk -v seed="$(date +%N)$round" -v took="$took" 'BEGIN { srand(seed); printf "%.3f", rand() * took / 1000 }')
  sleep "$delay"
  kill -s "$signal" "$pid" 2>/dev/null
  { wait "$pid"; } 2>/dev/null
  check_left "$work/round" "round $round (signal $signal after ${delay}s)"
  round=$((round + 1))
done
rm -rf "$work"
