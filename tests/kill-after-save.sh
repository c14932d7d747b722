#!/usr/bin/env bash
# An IDE killed (SIGKILL) while its window lives: the log saved in the background holds every
# record older than the last background save, and is never torn. Each round records a burst,
# waits for the background save, then records a steady stream and is killed at a random moment.
set -u
idehost=$1 rounds=${2:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
burst=500
{
  echo load
  echo "capture on"
  for _ in $(seq 1 $burst); do echo "call wizard GetIDString"; done
  echo "wait 3000"
  for _ in $(seq 1 3000); do echo "call wizard GetName"; echo "wait 5"; done
  echo unload
} > "$work/run.ide"
fail=0
for round in $(seq 1 "$rounds"); do
  home=$work/home$round
  export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
  export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  log=$XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log
  "$idehost" --headless --script "$work/run.ide" > /dev/null 2> "$work/err" &
  pid=$!
  # The burst's background save, within a few seconds of its last record.
  for _ in $(seq 1 300); do
    [ -f "$log" ] && [ "$(grep -c 'GetIDString = ' "$log")" -ge $burst ] && break
    sleep 0.1
  done
  # Then a moment in the stream, during or between later background saves.
  sleep "$(awk -v r="$RANDOM" 'BEGIN { printf "%.2f", r % 400 / 100 }')"
  kill -KILL $pid
  wait $pid 2> /dev/null
  if [ ! -f "$log" ]; then
    echo "FAIL: round $round: no log file after the background save" >&2
    fail=1
    continue
  fi
  n=$(grep -c 'GetIDString = ' "$log")
  [ "$n" -eq $burst ] || { echo "FAIL: round $round: $n records of the burst, expected $burst" >&2; fail=1; }
  if [ -n "$(tail -c 2 "$log" | od -An -c | grep -v '\\r  \\n')" ] ||
     grep -v -q -E $'^[0-9]+\\.[0-9]{12}\\|[^|]*\\|[0-9]+\r$' "$log"; then
    echo "FAIL: round $round: the log file is torn" >&2
    fail=1
  fi
  echo "round $round: $n burst records and $(grep -c 'GetName = ' "$log") of the stream kept"
done
# A save killed while writing leaves its temporary file (a dot, the log's name, ".trel-tmp-", the
# process id and eight hexadecimal digits); the next start removes those of processes that are
# gone, whatever their age (it holds the lock: no save of another is under way), and leaves any
# file of the user's beside the log.
sh -c 'exit 0' &
dead=$!
wait $dead
folder=$(dirname "$log")
old=$folder/.TrelIDENotifiers.log.trel-tmp-$dead-0a1b2c3d young=$folder/.TrelIDENotifiers.log.trel-tmp-$dead-0a1b2c3e
: > "$old"
: > "$young"
touch -d '2 hours ago' "$old" "$log.AbC123" "$log.backup"
# Looked at while the next start still runs (it waits until ended): gone at the start, not only at
# the save at the end.
printf 'load\nwait 60000\nunload\n' > "$work/again.ide"
"$idehost" --headless --script "$work/again.ide" > /dev/null 2>&1 &
again=$!
for _ in $(seq 1 1200); do { [ -e "$old" ] || [ -e "$young" ]; } && kill -0 $again 2> /dev/null || break; sleep 0.05; done
kill -0 $again 2> /dev/null || { echo "FAIL: the host ended before its start removed them" >&2; fail=1; }
[ -e "$old" ] && { echo "FAIL: an old temporary file stays" >&2; fail=1; }
[ -e "$young" ] && { echo "FAIL: a young temporary file of a dead process stays" >&2; fail=1; }
kill -TERM $again
wait $again
[ $? -eq 143 ] || { echo "FAIL: the host did not end as SIGTERM asks" >&2; fail=1; }
[ -e "$log.AbC123" ] && [ -e "$log.backup" ] || { echo "FAIL: a file of the user's beside the log was removed" >&2; fail=1; }
exit $fail
