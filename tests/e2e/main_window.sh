#!/usr/bin/env bash
# End to end: starts the built program under its own Xvfb, waits for the main window,
# checks its size and the session log, loads the bundled sample and clicks a row, paints
# a dot and closes the window: the unsaved-changes question appears, No keeps the
# window, Yes ends the program without saving. Then, on a copy of the program folder, the
# caption with its modified mark through a dot, Save, undo and redo, and the item moved
# with Alt+arrows, its anchors saved into liste.txt and the moves undone. Last, checks that
# start-up fails with exit status 217 when the log cannot be written.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/editor_script.sh" "$1" Xvfb xdotool xwininfo import convert python3
# The program's standard error is kept; a sanitizer report in it fails the test.
check_stderr() {
  if grep -Eq 'ERROR: [A-Za-z]+Sanitizer|runtime error:|SUMMARY: [A-Za-z]+Sanitizer' "$1"; then
    cat "$1" >&2
    fail "sanitizer report on the program's standard error"
  fi
}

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
select_draw_tool
xdotool mousemove --window "$window" 290 58 click 1
title_marked() { [[ "$(xdotool getwindowname "$window")" == *"* - "* ]]; }
wait_for 20 "the dot did not mark the title" title_marked
python3 "$here/close_window.py" "$window"
question=$(timeout 20 xdotool search --sync --name '^Warning$' | head -n 1) || fail "no question on closing with changes"
wait_for 20 "the question is not shown" window_viewable "$question"
[ -n "${ZARVEL_E2E_SHOTS:-}" ] && import -window root "$ZARVEL_E2E_SHOTS/close-question.png"
xdotool windowfocus --sync "$question" key n
wait_for 20 "the question stays open after No" window_gone "$question"
# Had No closed the program, the second close below would find no question.
kill -0 "$app_pid" 2>/dev/null || fail "No closed the program"
window_viewable "$window" || fail "No closed the window"

# Closing again and answering Yes ends the program; the changes are not saved.
python3 "$here/close_window.py" "$window"
question=$(timeout 20 xdotool search --sync --name '^Warning$' | head -n 1) || fail "no question on the second close"
xdotool windowfocus --sync "$question" key y
wait_for 20 "Yes did not end the program" process_gone "$app_pid"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
[ "$(md5sum "$folder"/tep_kleider/kleid/*)" = "$items_before" ] || fail "closing saved the item"
check_stderr "$work/out.log"

# The caption, undo and redo, on a copy of the program folder (Save writes there). The
# caption names the edited file and its folder; a dot marks it; Ctrl+S clears the mark;
# Ctrl+Z takes the dot back and marks the item again, as the saved file still holds the
# dot; Ctrl+Y and Ctrl+Shift+Z bring it back, and with it the saved state, so the mark goes;
# a new dot clears what could be redone. The
# preview, composed again after each step, shows what the item holds.
copy_program_folder
kleid="$app/tep_kleider/kleid"
cp "$kleid/liste.txt" "$work/liste.before"
start_editor "$app/zarvel"
expect_title "Zarvel MainForm"
load_and_click_first_row
first=$(find "$kleid" -maxdepth 1 -iname '*.bmp' -printf '%f\n' | sort -V | head -n 1)
caption="$first - $kleid - Zarvel MainForm"
marked="$first* - $kleid - Zarvel MainForm"
expect_title "$caption"
preview_shot "$work/loaded.png"
select_draw_tool
xdotool mousemove --window "$window" 292 60 click 1 # a dot in grid cell (5, 5)
expect_title "$marked"
expect_preview != "$work/loaded.png" "the dot does not show in the preview"
preview_shot "$work/dotted.png"
keys_to_editor ctrl+s
expect_title "$caption"
saved=$(md5sum <"$kleid/$first")
keys_to_editor ctrl+z
expect_title "$marked"
expect_preview = "$work/loaded.png" "Ctrl+Z left the dot"
for redo in ctrl+y ctrl+shift+z; do
  keys_to_editor "$redo"
  expect_preview = "$work/dotted.png" "$redo did not bring the dot back"
  expect_title "$caption"
  keys_to_editor ctrl+z
  expect_preview = "$work/loaded.png" "Ctrl+Z after $redo left the dot"
  expect_title "$marked"
done
xdotool mousemove --window "$window" 302 60 click 1 # a new dot two cells to the right
expect_preview != "$work/loaded.png" "the second dot does not show in the preview"
preview_shot "$work/second.png"
keys_to_editor ctrl+y
keys_to_editor ctrl+s
expect_title "$caption" # both keys were handled
expect_preview = "$work/second.png" "Ctrl+Y redid after a new dot"
[ "$(md5sum <"$kleid/$first")" != "$saved" ] || fail "Save after undo and a new dot wrote the first dot again"
# Placing the item: Alt+Right twice and Alt+Shift+Up move it in the preview and mark it;
# the list is written only by Ctrl+S, where only the frame's two value texts change. Three
# Ctrl+Z take the three moves back, and Ctrl+S writes the list as it was.
keys_to_editor alt+Right alt+Right alt+shift+Up
expect_title "$marked"
expect_preview != "$work/second.png" "the preview did not follow the move keys"
import -window root "$work/moved.png"
[ -n "${ZARVEL_E2E_SHOTS:-}" ] && cp "$work/moved.png" "$ZARVEL_E2E_SHOTS/placement.png"
cmp -s "$kleid/liste.txt" "$work/liste.before" || fail "the move keys wrote the list before Save"
keys_to_editor ctrl+s
expect_title "$caption"
python3 - "$work/liste.before" "$kleid/liste.txt" "$first" <<'PY' || fail "liste.txt after Save is not the list with the moved anchors"
import sys
before, after, name = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
lines = before.split(b'\r\n')
at = lines.index(name[:-4].replace('_', ':').encode())
x = int(lines[at + 1].split(b':')[1])
y = int(lines[at + 2].split(b':')[1])
lines[at + 1] = b'CenterX: %d' % (x - 2)
lines[at + 2] = b'CenterY: %d' % (y + 10)
expected = b'\r\n'.join(lines)
if after != expected:
    sys.stderr.write('expected %r\ngot      %r\n' % (expected[:200], after[:200]))
    sys.exit(1)
PY
keys_to_editor ctrl+z ctrl+z ctrl+z
expect_title "$marked"
expect_preview = "$work/second.png" "three Ctrl+Z did not take the three moves back"
keys_to_editor ctrl+s
wait_for 20 "Save after undoing the moves did not write the list back" same_bytes "$kleid/liste.txt" "$work/liste.before"
expect_title "$caption"
python3 "$here/close_window.py" "$window"
wait_for 20 "the saved item's window did not close" process_gone "$app_pid"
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
