#!/usr/bin/env bash
# End to end: starts the built program under its own Xvfb, waits for the main window,
# checks its size and the session log, loads the bundled sample and clicks a row, paints
# a dot and closes the window: the unsaved-changes question appears, No keeps the
# window, Yes ends the program without saving. Then, on a copy of the program folder,
# moves the item with Alt+arrows and saves its anchors. Last, checks that start-up fails
# with exit status 217 when the log cannot be written.
set -euo pipefail
program=$(readlink -f "$1")
folder=$(dirname "$program")
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The program's standard error is kept; a sanitizer report in it fails the test.
check_stderr() {
  if grep -Eq 'ERROR: [A-Za-z]+Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$1"; then
    cat "$1" >&2
    fail "sanitizer report on the program's standard error"
  fi
}

here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"
for tool in Xvfb xdotool xwininfo import convert python3; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh test installs it)"
done

start_display

# An earlier, longer log is replaced by the single new line.
printf 'old line 1\r\nold line 2\r\nold line 3\r\n' >"$program.log"
start_editor "$program"
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 699 ] && [ "$height" = 488 ] || fail "client area ${width}x${height}, expected 699x488"
[ "$x" = $(((1280 - 707) / 2)) ] && [ "$y" = $(((1024 - 515) / 2)) ] || fail "window at $x,$y is not centred"

log=$(od -An -c "$program.log" | tr -s ' ')
grep -q '^Session Startet: ' "$program.log" || fail "log line: $log"
[ "$(wc -l <"$program.log")" = 1 ] || fail "log holds more than one line: $log"
[ "$(tail -c 2 "$program.log" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "log line does not end in CR LF"

load_and_click_first_row

# A dot with the draw tool, then the window's close box: the question keeps it open on No.
items_before=$(md5sum "$folder"/tep_kleider/kleid/*)
xdotool mousemove --window "$window" 363 19 click 1
sleep 0.3
xdotool mousemove --window "$window" 290 58 click 1
sleep 0.3
python3 "$here/close_window.py" "$window"
question=$(timeout 10 xdotool search --sync --name '^Warning$' | head -n 1) || fail "no question on closing with changes"
sleep 0.3
[ -n "${ZARVEL_E2E_SHOTS:-}" ] && import -window root "$ZARVEL_E2E_SHOTS/close-question.png"
xdotool windowfocus "$question" key n
for _ in $(seq 50); do xwininfo -id "$question" 2>/dev/null | grep -q IsViewable || break; sleep 0.1; done
xwininfo -id "$question" 2>/dev/null | grep -q IsViewable && fail "the question stays open after No"
sleep 0.3
kill -0 "$app_pid" 2>/dev/null || fail "No closed the program"
xwininfo -id "$window" | grep -q IsViewable || fail "No closed the window"

# Closing again and answering Yes ends the program; the changes are not saved.
python3 "$here/close_window.py" "$window"
question=$(timeout 10 xdotool search --sync --name '^Warning$' | head -n 1) || fail "no question on the second close"
xdotool windowfocus "$question" key y
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "Yes did not end the program"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ "$(md5sum "$folder"/tep_kleider/kleid/*)" = "$items_before" ] || fail "closing saved the item"
check_stderr "$work/out.log"

# Placing the item, on a copy of the program folder: Alt+Right twice and Alt+Shift+Up
# move the first frame's item in the preview; Ctrl+S writes its anchors into the item
# folder's liste.txt, where only the frame's two value texts change.
copy_program_folder
kleid="$app/tep_kleider/kleid"
cp "$kleid/liste.txt" "$work/liste.before"
start_editor "$app/zarvel"
load_and_click_first_row
first=$(find "$kleid" -maxdepth 1 -iname '*.bmp' -printf '%f\n' | sort -V | head -n 1)
preview_crop="161x121+$((x + 8))+$((y + 56))"
convert "$work/shot.png" -crop "$preview_crop" "$work/preview.before.png"
keys_to_editor alt+Right alt+Right alt+shift+Up
import -window root "$work/moved.png"
[ -n "${ZARVEL_E2E_SHOTS:-}" ] && cp "$work/moved.png" "$ZARVEL_E2E_SHOTS/placement.png"
convert "$work/moved.png" -crop "$preview_crop" "$work/preview.moved.png"
[ "$(compare -metric AE "$work/preview.moved.png" "$work/preview.before.png" null: 2>&1 || true)" != 0 ] ||
  fail "the preview did not change after the move keys"
cmp -s "$kleid/liste.txt" "$work/liste.before" || fail "the move keys wrote the list before Save"
keys_to_editor ctrl+s
python3 - "$work/liste.before" "$kleid/liste.txt" "$first" <<'PY' || fail "liste.txt after Save is not the list with the moved anchors"
import re, sys
before, after, name = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
key = name[:-4].replace('_', ':').encode()
lines = before.split(b'\r\n')
at = lines.index(key)
x = int(lines[at + 1].split(b':')[1])
y = int(lines[at + 2].split(b':')[1])
lines[at + 1] = b'CenterX: %d' % (x - 2)
lines[at + 2] = b'CenterY: %d' % (y + 10)
expected = b'\r\n'.join(lines)
if after != expected:
    sys.stderr.write('expected %r\ngot      %r\n' % (expected[:200], after[:200]))
    sys.exit(1)
PY
python3 "$here/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the window did not close after Save"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
check_stderr "$work/out.log"

# A log that cannot be written ends start-up with 217 and no window.
mkdir -p "$work/ro"
cp "$program" "$work/ro/zarvel"
mkdir "$work/ro/zarvel.log" # a folder where the log file would go
set +e
env -u DISPLAY "$work/ro/zarvel" >"$work/ro/out" 2>"$work/ro/err"
status=$?
set -e
check_stderr "$work/ro/err"
[ "$status" = 217 ] || fail "exit status $status, expected 217"
grep -Eq '^Runtime error 217 at [0-9A-F]{8}$' "$work/ro/err" || fail "stderr: $(cat "$work/ro/err")"
echo "end-to-end checks passed"
