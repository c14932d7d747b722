#!/usr/bin/env bash
# An IDE killed (SIGKILL) at a random moment of a steady stream of about 2,000 records a second,
# from its first second on: the log must hold every record up to at most BOUND seconds before the
# kill (the records lost are counted and printed a run), and every line in it but a torn last
# one must be a whole record. The next start then loads it: a torn last line is no record and is
# kept in the .bad file, not lost silently.
#   kill-stream.sh IDEHOST [RUNS [LONGEST [BOUND]]]
# RUNS runs (default 4), each killed within LONGEST seconds of its stream (default 8), and at most
# BOUND seconds lost (default 10, loose, so that a loaded machine cannot fail it).
set -u
idehost=$1 runs=${2:-4} longest=${3:-8} bound=${4:-10}
. "$(dirname "$0")/fresh-home.sh"
export TZ=UTC  # the log's time stamps are local times: here they are UTC, as date's
work=$home/work
mkdir -p "$work"
# 2,000 records a second for longer than any run lasts; trace prints each callback as it is sent.
records=$(( (longest + 5) * 2000 ))
{
  echo load
  echo "capture on"
  echo "trace on"
  for i in $(seq 1 "$records"); do
    echo "install P$i"
    [ $((i % 20)) -eq 0 ] && echo "wait 9"
  done
  echo unload
} > "$work/stream.ide"
days() { awk -v s="$1" 'BEGIN { printf "%.9f", s / 86400 + 25569 }'; }
fail=0
worst=0
for run in $(seq 1 "$runs"); do
  rm -rf "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
  log=$XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log
  "$idehost" --headless --script "$work/stream.ide" > "$work/sent" 2> "$work/err" &
  pid=$!
  # The stream's start: its first record sent.
  for _ in $(seq 1 200); do grep -q 'P1 ' "$work/sent" 2> /dev/null && break; sleep 0.05; done
  started=$(date +%s.%N)
  sleep "$(awk -v r="$RANDOM" -v l="$longest" 'BEGIN { printf "%.2f", 0.3 + (r / 32768) * (l - 0.3) }')"
  kill -KILL $pid
  killed=$(date +%s.%N)
  wait $pid 2> /dev/null
  sent=$(grep -c 'ofnPackageInstalled P' "$work/sent")
  # With nothing kept, all the stream so far is lost.
  kept=0 gap=$(awk -v k="$(days "$killed")" -v s="$(days "$started")" 'BEGIN { printf "%.3f", (k - s) * 86400 }')
  if [ -f "$log" ]; then
    kept=$(grep -c 'ofnPackageInstalled, FileName: P' "$log")
    last=$(grep 'ofnPackageInstalled, FileName: P' "$log" | tail -n 1 | cut -d'|' -f1)
    [ -n "$last" ] && gap=$(awk -v k="$(days "$killed")" -v l="$last" 'BEGIN { printf "%.3f", (k - l) * 86400 }')
    # Every line but the last whole: a record as the log writes it.
    if head -n -1 "$log" | grep -v -q -E $'^[0-9]+\\.[0-9]{12}\\|[^|]*\\|[0-9]+\r$'; then
      echo "FAIL: run $run: a torn line before the last" >&2
      fail=1
    fi
  fi
  lost=$((sent - kept))
  echo "run $run: $sent records sent, $kept kept, $lost lost (the newest kept ${gap} s before the kill)"
  if awk -v g="$gap" -v b="$bound" 'BEGIN { exit !(g > b) }'; then
    echo "FAIL: run $run: more than $bound s of records lost" >&2
    fail=1
  fi
  worst=$(awk -v g="$gap" -v w="$worst" 'BEGIN { print (g > w ? g : w) }')
  # The next start loads what is there: a torn last line goes to .bad, every whole record loads.
  if [ -f "$log" ]; then
    whole=$(grep -c -E $'^[0-9]+\\.[0-9]{12}\\|[^|]*\\|[0-9]+\r$' "$log")
    printf 'load\nexpect rows %s\nunload\n' "$((whole + 0))" > "$work/reload.ide"
    if ! "$idehost" --headless --quiet --script "$work/reload.ide" > /dev/null 2> "$work/err2"; then
      echo "FAIL: run $run: the next start did not load every whole record" >&2
      sed 's/^/  /' "$work/err2" >&2
      fail=1
    fi
  fi
done
echo "$runs runs: at most $worst s of records lost"
exit $fail
