#!/usr/bin/env bash
# An instance stopped (SIGSTOP: a debugger, a stalled disk) while it holds the log's lock, and a
# second one streaming meanwhile and killed (SIGKILL): the second never writes the log without
# the lock, keeps its new records in its side file within a second or two and says so, and loses
# to the kill at most those few seconds; the first, resumed, takes the side file in, each record
# once. The holder stops itself the moment it holds the lock (TREL_TEST_STOP_WITH_LOCK), so that
# no race decides whether it is caught there: odd rounds at a save in the background, even ones
# at its save at the end, which looks for side files only once it goes on.
#   stopped-holder.sh IDEHOST [ROUNDS [BOUND]]
# BOUND: the most seconds of the second instance's records the kill may cost (default 5, loose,
# so that a loaded machine cannot fail it; bench/adversarial.sh measures it).
set -u
idehost=$1 rounds=${2:-2} bound=${3:-5}
. "$(dirname "$0")/fresh-home.sh"
export TZ=UTC  # the log's time stamps are local times: here they are UTC, as date's
work=$home/work
mkdir -p "$work"
folder=$XDG_DATA_HOME/Ombrevale
log=$folder/TrelIDENotifiers.log
# A: 200 records, with a pause in which a background save comes, then the end.
{
  echo load
  echo "capture on"
  echo "retention 100"
  echo "trace on"
  for i in $(seq 1 200); do
    echo "install A$i"
    [ "$i" -eq 100 ] && echo "wait 1500"
  done
  echo unload
} > "$work/a.ide"
# B: a stream of about 2,000 records a second, longer than any round lets it run.
{
  echo load
  echo "capture on"
  echo "retention 100"
  echo "trace on"
  for i in $(seq 1 40000); do
    echo "install B$i"
    [ $((i % 20)) -eq 0 ] && echo "wait 9"
  done
  echo unload
} > "$work/b.ide"
days() { awk -v s="$1" 'BEGIN { printf "%.9f", s / 86400 + 25569 }'; }
state() { cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null; }
fail=0
failed() { echo "FAIL: round $round: $*" >&2; fail=1; }
for round in $(seq 1 "$rounds"); do
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  at=whole
  [ $((round % 2)) -eq 0 ] && at=end
  TREL_TEST_STOP_WITH_LOCK=$at "$idehost" --headless --script "$work/a.ide" > "$work/a.out" 2> "$work/a.err" &
  a=$!
  for _ in $(seq 1 3000); do [ "$(state $a)" = T ] || [ -z "$(state $a)" ] && break; sleep 0.01; done
  if [ "$(state $a)" != T ]; then
    failed "A did not stop holding the lock ($at)"
    wait $a
    continue
  fi
  [ "$(head -n 1 "$log.lock" 2> /dev/null)" = "$a" ] || failed "the lock does not name A"
  "$idehost" --headless --script "$work/b.ide" > "$work/b.out" 2> "$work/b.err" &
  b=$!
  # B's records reach its side file while A holds the lock; some more, then the kill.
  for _ in $(seq 1 3000); do
    cat "$folder"/TrelIDENotifiers.log.trel-side-* 2> /dev/null | grep -q 'FileName: B' && break
    sleep 0.01
  done
  sleep 1.5
  kill -KILL $b
  killed=$(date +%s.%N)
  wait $b 2> /dev/null
  grep -q 'another instance has held its lock for more than 1 s; the records are kept in' "$work/b.err" ||
    { failed "B does not say where its records are"; sed 's/^/  /' "$work/b.err" >&2; }
  kill -CONT $a
  wait $a || failed "A exited with $?"
  sent_a=$(grep -c 'ofnPackageInstalled A' "$work/a.out")
  sent_b=$(grep -c 'ofnPackageInstalled B' "$work/b.out")
  got_a=$(grep -c 'ofnPackageInstalled, FileName: A' "$log")
  got_b=$(grep -c 'ofnPackageInstalled, FileName: B' "$log")
  [ "$got_a" -eq "$sent_a" ] || failed "$got_a of A's $sent_a records in the log"
  [ -z "$(sort "$log" | uniq -d)" ] || failed "a record twice in the log: $(sort "$log" | uniq -d | head -n 2)"
  # B's records kept are its first ones, each once.
  last=$(grep -o 'FileName: B[0-9]*' "$log" | sed 's/FileName: B//' | sort -n | tail -n 1)
  [ "${last:-0}" -eq "$got_b" ] || failed "B's records kept are not its first $got_b (the last is B${last:-none})"
  newest=$(grep 'FileName: B' "$log" | tail -n 1 | cut -d'|' -f1)
  gap=$(awk -v k="$(days "$killed")" -v l="${newest:-0}" 'BEGIN { printf "%.3f", (k - l) * 86400 }')
  awk -v g="$gap" -v b="$bound" 'BEGIN { exit !(g > b) }' && failed "B lost more than $bound s of records to the kill"
  [ -z "$(ls "$folder"/*trel-side-* 2> /dev/null)" ] || failed "a side file stays"
  echo "round $round: A stopped holding the lock ($at); B killed with $got_b of its $sent_b records kept (the newest ${gap} s before the kill), $got_a of A's $sent_a"
done
exit $fail
