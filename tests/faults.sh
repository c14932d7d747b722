#!/usr/bin/env bash
# Faults of the log's and the settings' storage, each on a small file system of its own: a full
# disk, a read-only folder, the log folder's name taken by a file, settings that cannot be read or
# written, a truncated log, a log with a 50 MB line, and a disk with room for the new records
# alone. Each time the host must survive the plug-in's unload (exit 0, or 3 when records could be
# kept nowhere), the previous log must be intact, and the failure must be reported on standard
# error. Needs root for its mounts; skipped (77) otherwise.
set -u
idehost=$1
[ "$(id -u)" -eq 0 ] || { echo "not root: skipped"; exit 77; }
. "$(dirname "$0")/fresh-home.sh"
work=$home/work
mkdir -p "$work"
data=$XDG_DATA_HOME
config=$XDG_CONFIG_HOME
cleanup() {
  umount "$config" 2>/dev/null
  umount "$data" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT
folder=$data/Ombrevale
log=$folder/TrelIDENotifiers.log
settings=$config/Ombrevale/TrelIDENotifications.conf
fail=0
failed() { echo "FAIL [$case]: $*" >&2; fail=1; }
# Runs a script; the host must exit with the status given (default 0: every record kept; 3: some
# kept nowhere) whatever the fault.
run() {
  "$idehost" --headless --script "$1" > "$work/out" 2> "$work/err"
  local rc=$? want=${2:-0}
  [ "$rc" -eq "$want" ] || { failed "the host exited with $rc, not $want"; sed 's/^/  /' "$work/err" >&2; }
}
reported() { grep -qE -- "$1" "$work/err" || { failed "standard error does not say: $1"; sed 's/^/  /' "$work/err" >&2; }; }
intact() { cmp -s "$log" "$1" || failed "the log file changed"; }
# The log was saved, and what it held before is still its beginning.
kept() { head -c "$(stat -c %s "$1")" "$log" | cmp -s - "$1" || failed "the log lost what it held"; }

mount -t tmpfs -o size=512k tmpfs "$data" || { echo "cannot mount: skipped"; exit 77; }
mount -t tmpfs -o size=256k tmpfs "$config" || { echo "cannot mount: skipped"; exit 77; }

cat > "$work/first.ide" <<'S'
load
capture on
call wizard GetIDString
call wizard GetName
unload
S
cat > "$work/reload.ide" <<'S'
load
unload
S
# More lines than the full disk has room for.
{
  echo load
  echo capture on
  for _ in $(seq 1 3000); do echo "call wizard GetIDString"; done
  echo unload
} > "$work/many.ide"

case="first run"
run "$work/first.ide"
[ -s "$log" ] || failed "no log written"
cp "$log" "$work/log.before"

case="full disk"
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null
run "$work/many.ide" 3
intact "$work/log.before"
reported 'cannot write the log file ".*TrelIDENotifiers\.log" \(.*No space left on device.*\); the file there is left as it was'
reported '^TrelIDENotifications: 30[0-9][0-9] record\(s\) of this session could be kept nowhere and are lost: the side file ".*" cannot take them either \(No space left on device\)'
[ -z "$(find "$folder" -name '*.log.*' ! -name '*.bad' ! -name '*.sessions')" ] || failed "a partial file stays behind: $(ls "$folder")"
rm -f "$data/filler"

case="read-only folder"
mount -o remount,ro "$data"
run "$work/many.ide" 3
intact "$work/log.before"
reported 'cannot write the log file ".*TrelIDENotifiers\.log" \(.*Read-only file system.*\); the file there is left as it was'
reported 'record\(s\) of this session could be kept nowhere and are lost: .*\(Read-only file system\)'
mount -o remount,rw "$data"

case="log folder's name taken by a file"
mv "$folder" "$data/Ombrevale.saved"
echo "not a folder" > "$folder"
run "$work/first.ide" 3
reported 'cannot create the folder ".*Ombrevale/?"; the log cannot be kept'
reported 'cannot write the log file ".*TrelIDENotifiers\.log"'
[ "$(cat "$folder")" = "not a folder" ] || failed "the file in the folder's place changed"
rm "$folder"
mv "$data/Ombrevale.saved" "$folder"
intact "$work/log.before"

case="settings that cannot be written"
run "$work/first.ide"  # writes the settings file
cp "$log" "$work/log.before"
cp "$settings" "$work/settings.before"
mount -o remount,ro "$config"
cat > "$work/settings.ide" <<'S'
load
retention 9
unload
S
run "$work/settings.ide"
reported 'the settings cannot be written to ".*TrelIDENotifications\.conf" \(.+\); they are lost'
mount -o remount,rw "$config"
cmp -s "$settings" "$work/settings.before" || failed "the settings file changed"
kept "$work/log.before"

case="settings that cannot be read"
rm "$settings"
mkdir "$settings"  # a folder in the file's place: root reads any file, but no folder as one
run "$work/first.ide"
reported 'the settings file ".*TrelIDENotifications\.conf" cannot be read \(it cannot be accessed\); using the defaults'
reported 'the settings cannot be written to ".*TrelIDENotifications\.conf"'
[ -d "$settings" ] || failed "the folder in the settings file's place went"
rmdir "$settings"

case="truncated log"
cp "$log" "$work/log.whole"
head -c -7 "$work/log.whole" > "$log"
cp "$log" "$work/log.cut"
run "$work/reload.ide"
reported 'the log file ".*TrelIDENotifiers\.log" has 1 malformed line\(s\); they are added to ".*TrelIDENotifiers\.log\.bad"'
{ tail -n 1 "$work/log.cut"; printf '\r\n'; } | cmp -s - "$log.bad" || failed "the .bad file is not the torn line as it was"
# What was whole is kept: the saved log begins with every whole line.
whole=$(($(grep -c '' "$work/log.cut") - 1))
head -n "$whole" "$work/log.cut" > "$work/lines.whole"
head -n "$whole" "$log" | cmp -s - "$work/lines.whole" || failed "whole lines were lost"
rm -f "$log.bad"

# The malformed lines of a log cannot be added to .bad on the full disk: those lines stay in the
# log as they were, in their places, and the save at the end (the disk has room again) writes
# them back.
case="no room for the malformed lines"
cp "$work/log.whole" "$log"
printf 'one separator|x\r\n' >> "$log"
cat "$work/log.whole" >> "$log"
printf 'caf\xe9|a|b|c' >> "$log"
cp "$log" "$work/log.before"
cat > "$work/slow.ide" <<'S'
load
wait 3000
unload
S
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null
# Emptied here, not by the redirection: the host's shell may open it only after the wait below has
# begun, and the last case's report must not be taken for this one's.
: > "$work/err"
"$idehost" --headless --script "$work/slow.ide" > "$work/out" 2>> "$work/err" &
pid=$!
# The disk gets its room back only once the host has said that the copy failed: however long a
# loaded machine takes to start it, the copy is tried on the full disk.
until grep -q 'malformed' "$work/err" || ! kill -0 $pid 2>/dev/null; do sleep 0.05; done
rm -f "$data/filler"
wait $pid || failed "the host exited with $?"
reported 'has 2 malformed line\(s\); they cannot be added to ".*\.bad" \(No space left on device\); they stay in the log as they are'
[ -e "$log.bad" ] && failed "a .bad file was made after all"
cmp -s "$log" <(cat "$work/log.before"; printf '\r\n') || failed "the log is not as it was: $(diff <(cat -A "$work/log.before") <(cat -A "$log") | head -5)"

# A 50 MB line: a record with a 50 MB message, recent enough to be kept, loads and is saved
# back byte for byte; the same line without its fields is malformed and kept aside.
umount "$data"
mount -t tmpfs -o size=400m tmpfs "$data" || { echo "cannot mount: skipped"; exit 77; }
mkdir -p "$folder"
now=$(awk -v s="$(date +%s)" 'BEGIN { printf "%.12f", s / 86400 + 25569 - 0.5 }')
make_line() { head -c 52428800 /dev/zero | tr '\0' 'm'; }

case="a 50 MB record"
{ printf '%s|' "$now"; make_line; printf '|3\r\n%s|after|0\r\n' "$now"; } > "$log"
cp "$log" "$work/log.before"
cat > "$work/big.ide" <<'S'
load
expect rows 2
expect row -1 after
unload
S
run "$work/big.ide"
intact "$work/log.before"
if [ -s "$work/err" ]; then failed "unexpected complaints"; sed 's/^/  /' "$work/err" >&2; fi

case="a 50 MB malformed line"
{ make_line; printf '\r\n%s|after|0\r\n' "$now"; } > "$log"
cp "$log" "$work/log.before"
cat > "$work/big.ide" <<'S'
load
expect rows 1
expect row 0 after
unload
S
run "$work/big.ide"
reported 'has 1 malformed line\(s\); they are added to'
{ make_line; printf '\r\n'; } | cmp -s - "$log.bad" || failed "the .bad file is not the line as it was"
rm -f "$work/log.before" "$work/log.whole"

# A nearly full disk: room for the new records, not for a new log beside the old one. The records
# go to the side file (an append needs room for them alone), nothing is lost, and a run with room
# again takes them in.
case="room for the new records alone"
umount "$data"
mount -t tmpfs -o size=1m tmpfs "$data" || { echo "cannot mount: skipped"; exit 77; }
mkdir -p "$folder"
for i in $(seq 1 8000); do printf '%s|an older record, number %05d, with a few words more|2\r\n' "$now" "$i"; done > "$log"
cp "$log" "$work/log.before"
run "$work/many.ide"
reported 'the records are kept in ".*TrelIDENotifiers\.log\.trel-side-[0-9]+-[0-9a-f]{8}"'
kept "$work/log.before"
held=$(cat "$log" "$folder"/TrelIDENotifiers.log.trel-side-* 2>/dev/null | grep -c 'IOTAWizard.GetIDString = ')
[ "$held" -eq 3000 ] || failed "$held of the 3000 new records in the log and the side file"
mount -o remount,size=8m "$data"
run "$work/reload.ide"
[ "$(grep -c 'IOTAWizard.GetIDString = ' "$log")" -eq 3000 ] || failed "the side file's records were not taken in"
[ "$(grep -c 'an older record' "$log")" -eq 8000 ] || failed "older records lost"
[ -z "$(ls "$folder"/*trel-side-* 2> /dev/null)" ] || failed "a side file stays"

exit $fail
