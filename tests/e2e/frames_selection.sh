#!/usr/bin/env bash
# End to end: many frames at once in the Frames window. On a copy of the program folder,
# loads the sample item, opens the Frames window with Ctrl+Shift+F, selects every frame
# with Ctrl+A there, moves them with Alt+Right (written at once, one step of undo), saves
# with Ctrl+S there and checks the list's bytes: every frame's CenterX one lower, nothing
# else changed. Ctrl+Z there then writes the list back byte for byte. With
# ZARVEL_E2E_SHOTS set, the Frames window with the selection and the onion skin
# (Ctrl+Shift+O) is kept there as frames-selection.png.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/editor_script.sh" "$1" Xvfb xdotool xwininfo import convert python3

start_display
copy_program_folder
kleid="$app/tep_kleider/kleid"
cp "$kleid/liste.txt" "$work/liste.before"
start_editor "$app/zarvel"
load_and_click_first_row
keys_to_editor ctrl+shift+f
frames=$(timeout 10 xdotool search --sync --name '^Frames$' | head -n 1) || fail "no window \"Frames\""
# Keys into the Frames window, focused first.
keys_to_frames() {
  xdotool windowfocus --sync "$frames" key "$@"
  sleep 0.5
}
# Waits up to ten seconds for the list to differ (!=) from or equal (=) a file.
wait_for_list() {
  for _ in $(seq 100); do
    if cmp -s "$kleid/liste.txt" "$2"; then [ "$1" = "=" ] && return 0; else [ "$1" = "!=" ] && return 0; fi
    sleep 0.1
  done
  fail "$3"
}
sleep 1
keys_to_frames ctrl+a
keys_to_frames alt+Right
wait_for_list != "$work/liste.before" "Alt+Right in the Frames window with every frame selected wrote no list"
keys_to_frames ctrl+s
python3 - "$work/liste.before" "$kleid/liste.txt" "$kleid" <<'PY' || fail "liste.txt is not the list with every frame's CenterX one lower"
import os, sys
before, after, folder = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), sys.argv[3]
lines = before.split(b'\r\n')
names = [n for n in os.listdir(folder) if n.lower().endswith('.bmp')]
for name in names:
    at = lines.index(name[:-4].replace('_', ':').encode())
    x = int(lines[at + 1].split(b':')[1])
    lines[at + 1] = b'CenterX: %d' % (x - 1)
expected = b'\r\n'.join(lines)
if after != expected:
    sys.stderr.write('expected %r\ngot      %r\n' % (expected[:300], after[:300]))
    sys.exit(1)
PY
if [ -n "${ZARVEL_E2E_SHOTS:-}" ]; then
  keys_to_frames ctrl+shift+o
  sleep 1
  xdotool mousemove 0 0
  import -window "$frames" "$ZARVEL_E2E_SHOTS/frames-selection.png"
  keys_to_frames ctrl+shift+o
fi
keys_to_frames ctrl+z
wait_for_list = "$work/liste.before" "Ctrl+Z in the Frames window did not write the list back"
python3 "$here/close_window.py" "$window"
for _ in $(seq 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the window did not close"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
