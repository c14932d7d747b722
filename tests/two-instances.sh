#!/usr/bin/env bash
# Two IDEs on one data folder, ending together, many times: each saves its own records merged
# with those the other wrote meanwhile (at the end, and in the background while they pause), so
# that after every round the log holds every record of both. Instance A logs GetIDString lines, B GetName lines; both keep the whole history.
set -u
idehost=$1 rounds=${2:-20}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
log=$XDG_DATA_HOME/Ombrevale/TrelIDENotifiers.log
lines=1000
# Every fourth round each also pauses half-way, so that both save in the background as well.
script() {
  echo load
  echo "capture on"
  echo "retention 100"
  for _ in $(seq 1 $((lines / 2))); do echo "call wizard $1"; done
  [ "${2:-}" = pause ] && echo "wait 2600"
  for _ in $(seq 1 $((lines / 2))); do echo "call wizard $1"; done
  echo unload
}
script GetIDString > "$home/a.ide"
script GetName > "$home/b.ide"
script GetIDString pause > "$home/a-pause.ide"
script GetName pause > "$home/b-pause.ide"
fail=0
for round in $(seq 1 "$rounds"); do
  kind=""
  [ $((round % 4)) -eq 0 ] && kind=-pause
  "$idehost" --headless --script "$home/a$kind.ide" > /dev/null 2> "$home/a.err" &
  a=$!
  "$idehost" --headless --script "$home/b$kind.ide" > /dev/null 2> "$home/b.err" &
  b=$!
  wait $a || { echo "FAIL: round $round: instance A exited with $?" >&2; cat "$home/a.err" >&2; fail=1; }
  wait $b || { echo "FAIL: round $round: instance B exited with $?" >&2; cat "$home/b.err" >&2; fail=1; }
  want=$((round * lines))
  na=$(grep -c 'IOTAWizard.GetIDString = ' "$log")
  nb=$(grep -c 'IOTAWizard.GetName = ' "$log")
  if [ "$na" -ne "$want" ] || [ "$nb" -ne "$want" ]; then
    echo "FAIL: round $round: $na records of A and $nb of B, expected $want of each" >&2
    fail=1
    exit 1
  fi
  if grep -v -q -E $'^[0-9]+\\.[0-9]{12}\\|[^|]*\\|[0-9]+\r$' "$log"; then
    echo "FAIL: round $round: a line that is not a record" >&2
    fail=1
    exit 1
  fi
  # In time order.
  if ! cut -d'|' -f1 "$log" | sort -c -n 2> /dev/null; then
    echo "FAIL: round $round: the records are not in time order" >&2
    fail=1
    exit 1
  fi
done
[ -e "$log.lock" ] && { echo "FAIL: the lock file stays behind" >&2; fail=1; }
[ $fail -eq 0 ] && echo "$rounds rounds: every record of both instances kept"
exit $fail
