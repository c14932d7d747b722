#!/usr/bin/env bash
# What stands at the plug-in's paths and was not written by it: a FIFO and a link to /dev/zero at
# the log's path (the start must neither hang nor read without end), a directory and a file
# without a process id as the lock (reported, and the records kept in a side file at once), a log
# that can be written but not read (never written over), two starts with malformed lines (.bad
# keeps both), the user's own files beside the log (left alone), and a FIFO or a user's file at the
# sessions file's path (neither read without end nor written over); and files opened in a tab: a
# FIFO, a link and a file of a terabyte (refused before it is read, for the memory it would need).
# Each run is bounded by
# timeout; every case must lose no record.
set -u
idehost=$1
. "$(dirname "$0")/fresh-home.sh"
work=$home/work
mkdir -p "$work"
folder=$XDG_DATA_HOME/Ombrevale
log=$folder/TrelIDENotifiers.log
fail=0
failed() { echo "FAIL [$case]: $*" >&2; fail=1; }
fresh() { rm -rf "$folder"; mkdir -p "$folder"; }
cat > "$work/record.ide" <<'S'
load
capture on
call ide FileNotification ofnFileOpened C:\Src\Kept.pas False
unload
S
# Runs the script; the host must end within 30 s with 0.
run() {
  timeout -s KILL 30 "$idehost" --headless --script "$work/record.ide" > "$work/out" 2> "$work/err"
  local rc=$?
  [ "$rc" -eq 0 ] || { failed "the host exited with $rc"; sed 's/^/  /' "$work/err" >&2; }
}
reported() { grep -qE -- "$1" "$work/err" || { failed "standard error does not say: $1"; sed 's/^/  /' "$work/err" >&2; }; }
# The run's record is in the side file beside the log.
in_side() {
  local side
  side=$(ls "$folder"/TrelIDENotifiers.log.trel-side-* 2> /dev/null | head -n 1)
  [ -n "$side" ] && grep -q 'FileName: Kept.pas' "$side" || failed "the record is in no side file: $(ls -a "$folder")"
}

case="a FIFO at the log's path"
fresh
mkfifo "$log"
run
reported 'the log file ".*TrelIDENotifiers\.log" is not read: it is a named pipe \(FIFO\), not a regular file; it is left as it is'
[ -p "$log" ] || failed "the FIFO was replaced"
in_side
# The window says it too, in the line above the list.
printf 'load\ndump\nunload\n' > "$work/dump.ide"
timeout -s KILL 30 "$idehost" --headless --script "$work/dump.ide" > "$work/out" 2> /dev/null
grep -q '^notice: the log file ".*TrelIDENotifiers\.log" is not read: it is a named pipe' "$work/out" ||
  failed "the window does not say it: $(grep -c notice "$work/out")"

case="a link to /dev/zero at the log's path"
fresh
ln -s /dev/zero "$log"
run
reported 'is not read: it is a symbolic link, not a regular file'
[ "$(readlink "$log")" = /dev/zero ] || failed "the link was replaced"
in_side

case="a link to the user's file at the log's path"
fresh
echo "the user's own" > "$work/own.txt"
ln -s "$work/own.txt" "$log"
run
[ "$(cat "$work/own.txt")" = "the user's own" ] || failed "the link's target was written"
[ -L "$log" ] || failed "the link was replaced"
in_side

for lock in directory "no process id"; do
  case="a lock that is $lock"
  fresh
  if [ "$lock" = directory ]; then mkdir "$log.lock"; else echo "not a lock" > "$log.lock"; fi
  start=$(date +%s)
  run
  [ $(($(date +%s) - start)) -lt 15 ] || failed "the save waited for a lock that never goes"
  reported 'the lock file ".*TrelIDENotifiers\.log\.lock" cannot be used'
  [ "$(grep -c 'the lock file .* cannot be used' "$work/err")" -eq 1 ] || failed "reported more than once"
  in_side
  # Once it is gone, the next run takes the side file in.
  rm -rf "$log.lock"
  run
  [ "$(grep -c 'FileName: Kept.pas' "$log")" -eq 2 ] || failed "the side file's record was not taken in"
  [ -z "$(ls "$folder"/*trel-side-* 2> /dev/null)" ] || failed "a side file stays"
done

case="a log that can be written but not read"
fresh
run
cp "$log" "$work/log.before"
chmod 200 "$log"
if [ "$(id -u)" -eq 0 ]; then
  # Root reads any file: the run goes as nobody, in a home nobody owns.
  if command -v setpriv > /dev/null; then
    chown -R 65534:65534 "$home"
    chmod 200 "$log"
    timeout -s KILL 30 setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$home" \
      "$idehost" --headless --script "$work/record.ide" > "$work/out" 2> "$work/err" || failed "the host failed"
    reported 'cannot read the log file ".*TrelIDENotifiers\.log": Permission denied; it is not written over'
    chmod 600 "$log"
    cmp -s "$log" "$work/log.before" || failed "the log was written over"
    in_side
    chown -R 0:0 "$home"
  else
    echo "no setpriv: the write-only log is not tried as root"
  fi
else
  run
  reported 'cannot read the log file ".*TrelIDENotifiers\.log": Permission denied; it is not written over'
  chmod 600 "$log"
  cmp -s "$log" "$work/log.before" || failed "the log was written over"
  in_side
fi

case="two starts with malformed lines"
fresh
printf 'MALFORMED-A\r\n' > "$log"
run
printf 'MALFORMED-B\r\n' >> "$log"
run
[ "$(cat "$log.bad")" = "$(printf 'MALFORMED-A\r\nMALFORMED-B\r')" ] || failed ".bad does not hold both: $(cat -A "$log.bad")"

case="the user's files beside the log"
fresh
run
for f in "$log.backup" "$log.2026-1" "$log.AbC123" "$folder/.TrelIDENotifiers.log.trel-tmp-1-0a1b2c3d.mine"; do
  echo "the user's" > "$f"
  touch -d '2 hours ago' "$f"
done
run
for f in "$log.backup" "$log.2026-1" "$log.AbC123" "$folder/.TrelIDENotifiers.log.trel-tmp-1-0a1b2c3d.mine"; do
  [ -f "$f" ] || failed "$(basename "$f") was removed"
done

for kind in FIFO "user's file"; do
  case="a $kind at the sessions file's path"
  fresh
  if [ "$kind" = FIFO ]; then mkfifo "$log.sessions"; else echo "the user's notes" > "$log.sessions"; fi
  start=$(date +%s)
  run
  [ $(($(date +%s) - start)) -lt 15 ] || failed "the start hung on it"
  reported 'the sessions file ".*TrelIDENotifiers\.log\.sessions" is not read: .*; it is left as it is'
  grep -q 'FileName: Kept.pas' "$log" || failed "the record was lost"
  if [ "$kind" = FIFO ]; then
    [ -p "$log.sessions" ] || failed "the FIFO was replaced"
  else
    [ "$(cat "$log.sessions")" = "the user's notes" ] || failed "the user's file was written over"
  fi
done

# Files opened read-only in a tab of their own: none is read without end, none opens a tab.
mkdir -p "$work/sent"
mkfifo "$work/sent/pipe.log"
ln -s /dev/zero "$work/sent/zero.log"
truncate -s 1T "$work/sent/huge.log"
for name in pipe.log zero.log huge.log; do
  case="$name opened in a tab"
  fresh
  printf 'load\nopen-log %s\nexpect tabs 1\ndump\nunload\n' "$work/sent/$name" > "$work/open.ide"
  timeout -s KILL 30 "$idehost" --headless --script "$work/open.ide" > "$work/out" 2> "$work/err" ||
    { failed "the host failed"; sed 's/^/  /' "$work/err" >&2; }
  grep -q "^notice: \"$name\" is not opened: " "$work/out" || failed "the notice does not say why: $(grep notice "$work/out")"
done
grep -qE '^notice: "huge\.log" is not opened: its records would need about [0-9]+ MB, and the machine has [0-9]+ MB available$' \
  "$work/out" || failed "the memory is not named: $(grep notice "$work/out")"

[ $fail -eq 0 ] && echo "every odd file left alone, no record lost"
exit $fail
