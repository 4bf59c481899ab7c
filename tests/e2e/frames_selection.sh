#!/usr/bin/env bash
# End to end: many frames at once in the Frames window. On a copy of the program folder,
# loads the sample item, opens the Frames window with Ctrl+Shift+F, selects every frame
# with Ctrl+A there, moves them with Alt+Right (written at once, one step of undo), saves
# with Ctrl+S there and checks the list's bytes: every frame's CenterX one lower, nothing
# else changed. Ctrl+Z there then writes the list back byte for byte. With
# ZARVEL_E2E_SHOTS set, the Frames window with the selection and the onion skin
# (Ctrl+Shift+O) is kept there as frames-selection.png. Each key's effect is waited for:
# the Frames window's marks, the list's bytes, the main window's preview.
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
wait_for 20 "the Frames window is not shown" window_viewable "$frames"
# Keys into the Frames window, focused first. The caller waits for what they do.
keys_to_frames() { xdotool windowfocus --sync "$frames" key "$@"; }
# True when the Frames window shows the colour RRGGBB (it is kept in $work/frames.png):
# D02020 marks the edited frame, 2060E0 outlines the selected ones (the Frames view's marks).
frames_show() {
  xdotool mousemove 0 0
  import -window "$frames" "$work/frames.png"
  wait_seen="$(convert "$work/frames.png" -format '%wx%h, %k colours' info:)"
  [ "$(convert "$work/frames.png" -fill black +opaque "#$1" -format '%k' info:)" = 2 ]
}
# True when liste.txt has the bytes of FILE; what cmp saw otherwise goes into $wait_seen.
list_is() { wait_seen=$(cmp "$kleid/liste.txt" "$1" 2>&1); }
list_is_not() { ! list_is "$1"; }
wait_for 20 "the Frames window does not mark the edited frame" frames_show D02020
keys_to_frames ctrl+a
wait_for 20 "Ctrl+A in the Frames window outlined no frame" frames_show 2060E0
keys_to_frames alt+Right
wait_for 20 "Alt+Right in the Frames window with every frame selected wrote no list" list_is_not "$work/liste.before"
# The list that Ctrl+S leaves: every frame's CenterX one lower, nothing else changed.
python3 - "$work/liste.before" "$work/liste.expected" "$kleid" <<'PY'
import os, sys
before, folder = open(sys.argv[1], 'rb').read(), sys.argv[3]
lines = before.split(b'\r\n')
names = [n for n in os.listdir(folder) if n.lower().endswith('.bmp')]
for name in names:
    at = lines.index(name[:-4].replace('_', ':').encode())
    x = int(lines[at + 1].split(b':')[1])
    lines[at + 1] = b'CenterX: %d' % (x - 1)
open(sys.argv[2], 'wb').write(b'\r\n'.join(lines))
PY
keys_to_frames ctrl+s
wait_for 20 "liste.txt is not the list with every frame's CenterX one lower" list_is "$work/liste.expected"
if [ -n "${ZARVEL_E2E_SHOTS:-}" ]; then
  # The skin shows in the main window's preview, which the Frames window covers where it
  # opens: the Frames window goes to the screen's right edge first.
  frames_width=$(xwininfo -id "$frames" | awk '/Width:/ {print $2}')
  xdotool windowmove --sync "$frames" $((1280 - frames_width)) 0
  wait_for 20 "the preview shows no frame once the Frames window moved" area_has_colours 161 121 8 56 3
  preview_shot "$work/no-skin.png"
  keys_to_frames ctrl+shift+o
  expect_preview != "$work/no-skin.png" "Ctrl+Shift+O in the Frames window showed no onion skin"
  xdotool mousemove 0 0
  import -window "$frames" "$ZARVEL_E2E_SHOTS/frames-selection.png"
  keys_to_frames ctrl+shift+o
  expect_preview = "$work/no-skin.png" "a second Ctrl+Shift+O left the onion skin"
fi
keys_to_frames ctrl+z
wait_for 20 "Ctrl+Z in the Frames window did not write the list back" list_is "$work/liste.before"
python3 "$here/close_window.py" "$window"
wait_for 20 "the window did not close" process_gone "$app_pid"
wait "$app_pid" || fail "the program ended with status $?"
app_pid=""
