#!/usr/bin/env bash
# An instance stopped (SIGSTOP: a debugger, a slow disk) while it holds the log's lock, and a
# second one ending meanwhile: the second waits its 20 s, never writes without the lock, keeps
# its records in a side file and says so; the first, resumed, takes them in. Odd rounds stop the
# first at any hold (mostly an append), even ones at its save at the end, which has looked for
# side files before the second wrote its own. After every round the log holds every record of both.
#   stopped-holder.sh IDEHOST [ROUNDS]
set -u
idehost=$1 rounds=${2:-2}
. "$(dirname "$0")/fresh-home.sh"
work=$home/work
mkdir -p "$work"
log=$XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log
# A: a stream long enough to be caught holding the lock; B: 100 records, then the end.
{
  echo load
  echo "capture on"
  echo "retention 100"
  echo "trace on"
  for i in $(seq 1 12000); do
    echo "install A$i"
    [ $((i % 20)) -eq 0 ] && echo "wait 9"
  done
  echo unload
} > "$work/a.ide"
{
  echo load
  echo "capture on"
  echo "retention 100"
  for i in $(seq 1 100); do echo "install B$i"; done
  echo unload
} > "$work/b.ide"
fail=0
failed() { echo "FAIL: round $round: $*" >&2; fail=1; }
# Whether process $1 still runs (a child that ended but is not yet waited for does not).
alive() {
  local state
  state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) && [ "$state" != Z ]
}
# Whether process $1 is stopped, waiting up to 2 s for a stop just sent to take effect.
stopped() {
  local state
  for _ in $(seq 1 400); do
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) || return 1
    [ "$state" = T ] && return 0
    [ "$state" = Z ] && return 1
    sleep 0.005
  done
  return 1
}
for round in $(seq 1 "$rounds"); do
  # A hold is short: an A that ran to its end without being caught holding the lock is run again.
  caught=0
  for attempt in 1 2 3 4 5; do
    before_a=$( [ -f "$log" ] && grep -c 'ofnPackageInstalled, FileName: A' "$log")
    before_b=$( [ -f "$log" ] && grep -c 'ofnPackageInstalled, FileName: B' "$log")
    before_a=${before_a:-0} before_b=${before_b:-0}
    "$idehost" --headless --script "$work/a.ide" > "$work/a.out" 2> "$work/a.err" &
    a=$!
    if [ $((round % 2)) -eq 0 ]; then
      until grep -q 'ofnPackageInstalled A12000 ' "$work/a.out" 2> /dev/null || ! alive $a; do
        sleep 0.002
      done
    fi
    # Stopped while the lock is its own: the lock file names A's process.
    while alive $a; do
      if [ "$(head -n 1 "$log.lock" 2> /dev/null)" = "$a" ]; then
        kill -STOP $a
        # The stop takes effect only once A is stopped ("T"): a process on its way out never is,
        # and the lock it leaves then is rightly taken over at once.
        if stopped $a && [ "$(head -n 1 "$log.lock" 2> /dev/null)" = "$a" ]; then caught=1; break; fi
        kill -CONT $a
      fi
      [ $((round % 2)) -eq 0 ] || sleep 0.005
    done
    [ $caught -eq 1 ] && break
    wait $a || failed "A exited with $? (not caught, attempt $attempt)"
  done
  [ $caught -eq 1 ] || { failed "A was never caught holding the lock in $attempt runs"; continue; }
  start=$(date +%s)
  # B ends in about 20 s; one still running after 240 s is shown (its threads' stacks) and killed.
  "$idehost" --headless --script "$work/b.ide" > /dev/null 2> "$work/b.err" &
  b=$!
  (
    for _ in $(seq 1 2400); do alive $b || exit 0; sleep 0.1; done
    echo "B still runs after 240 s:" >&2
    command -v gdb > /dev/null && gdb -p $b -batch -ex "thread apply all bt" 2>&1 | grep -E '^(Thread|#)' >&2
    kill -KILL $b
  ) &
  watch=$!
  wait $b
  rc=$?
  wait $watch
  took=$(($(date +%s) - start))
  [ $rc -eq 0 ] || failed "B exited with $rc"
  [ $took -ge 19 ] || failed "B did not wait for the lock ($took s); A's state: $(cut -d' ' -f3 "/proc/$a/stat" 2> /dev/null || echo gone), A's exe: $(readlink "/proc/$a/exe" 2> /dev/null || echo none)"
  grep -q 'another instance has held its lock for more than 20 s; the records are kept in' "$work/b.err" ||
    { failed "B does not say where its records are"; sed 's/^/  /' "$work/b.err" >&2; }
  kill -CONT $a
  wait $a || failed "A exited with $?"
  sent_a=$(grep -c 'ofnPackageInstalled A' "$work/a.out")
  got_a=$(($(grep -c 'ofnPackageInstalled, FileName: A' "$log") - before_a))
  got_b=$(($(grep -c 'ofnPackageInstalled, FileName: B' "$log") - before_b))
  [ "$got_a" -eq "$sent_a" ] || failed "$got_a of A's $sent_a records in the log"
  [ "$got_b" -eq 100 ] || failed "$got_b of B's 100 records in the log"
  [ -z "$(ls "$(dirname "$log")"/*trel-side-* 2> /dev/null)" ] || failed "a side file stays"
  echo "round $round: A caught holding the lock, B waited ${took} s; $got_a of A's $sent_a and $got_b of B's 100 records kept, $((sent_a - got_a + 100 - got_b)) lost"
done
exit $fail
