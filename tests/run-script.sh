#!/usr/bin/env bash
# Runs one idehost script headless in a fresh home folder and checks its outcome. Lines of the
# script that say what to expect:
#   # expect-exit: N            the exit status (default 0)
#   # expect-stderr: REGEX      standard error matches REGEX (grep -E), once per line given
#   # expect-stdout: REGEX      standard output matches REGEX
#   # fixture: NAME DEST        copy tests/fixtures/NAME to DEST, a path below the home folder
#   # run-twice                 run the script a second time in the same home (a restart)
#   # expect-file: PATH NAME     the file PATH below the home folder holds exactly tests/fixtures/NAME
set -u
idehost=$1 script=$2 fixtures=${3:-}
. "$(dirname "$0")/fresh-home.sh"
while read -r name dest; do
  mkdir -p "$(dirname "$home/$dest")"
  cp "$fixtures/$name" "$home/$dest"
done < <(sed -n 's/^# fixture: *//p' "$script")
want=$(sed -n 's/^# expect-exit: *//p' "$script" | head -n 1)
want=${want:-0}
cd "$home"
runs=1
grep -q '^# run-twice' "$script" && runs=2
for run in $(seq $runs); do
  "$idehost" --headless --script "$script" >"$home/stdout" 2>"$home/stderr"
  rc=$?
  cat "$home/stdout"
  cat "$home/stderr" >&2
  if [ "$rc" != "$want" ]; then
    echo "FAIL: run $run exited with $rc, expected $want" >&2
    exit 1
  fi
done
fail=0
while read -r re; do
  grep -qE -- "$re" "$home/stderr" || { echo "FAIL: standard error does not match: $re" >&2; fail=1; }
done < <(sed -n 's/^# expect-stderr: *//p' "$script")
while read -r re; do
  grep -qE -- "$re" "$home/stdout" || { echo "FAIL: standard output does not match: $re" >&2; fail=1; }
done < <(sed -n 's/^# expect-stdout: *//p' "$script")
while read -r path name; do
  cmp -- "$home/$path" "$fixtures/$name" >&2 || { echo "FAIL: $path does not hold what $name holds" >&2; fail=1; }
done < <(sed -n 's/^# expect-file: *//p' "$script")
exit $fail
