#!/usr/bin/env bash
# End to end: a change applied to every frame from the Frames window, then played. On a copy
# of the program folder, loads the sample item and edits its first row: a colour of its
# table (Ctrl+Shift+P, an entry) and a stripe drawn across the grid, not saved. In the
# Frames window Ctrl+A selects every frame and Ctrl+Shift+E shows the result (the preview's
# green notes) with nothing written; Return writes it: every other frame's bitmap changes,
# the edited frame's file and the list stay. Space plays the animations and Space stops;
# Ctrl+Z writes the bitmaps back byte for byte without a question. With ZARVEL_E2E_SHOTS
# set, the Frames window playing is kept there as frames-playing.png.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/editor_script.sh" "$1" Xvfb xdotool xwininfo import convert compare

start_display
copy_program_folder
kleid="$app/tep_kleider/kleid"
cp -r "$kleid" "$work/kleid.before"
start_editor "$app/zarvel"
load_and_click_first_row
first=$(ls "$kleid" | grep -i '\.bmp$' | sort -V | head -n 1)

# A colour of the item's table (from the drawing colour's entry, black, twelve to the
# right: teal), then two stripes across the grid, over the coat.
preview_shot "$work/plain.png"
keys_to_editor ctrl+shift+p Right Right Right Right Right Right Right Right Right Right Right Right Return
select_draw_tool
for py in 132 140; do
  xdotool mousemove --window "$window" 268 "$py" mousedown 1
  for px in $(seq 272 4 686); do
    xdotool mousemove --window "$window" "$px" "$py"
  done
  xdotool mouseup 1
done
expect_preview != "$work/plain.png" "the stripe did not show in the preview"

keys_to_editor ctrl+shift+f
frames=$(timeout 10 xdotool search --sync --name '^Frames$' | head -n 1) || fail "no window \"Frames\""
wait_for 20 "the Frames window is not shown" window_viewable "$frames"
frames_width=$(xwininfo -id "$frames" | awk '/Width:/ {print $2}')
xdotool windowmove --sync "$frames" $((1280 - frames_width)) 0
keys_to_frames() { xdotool windowfocus --sync "$frames" key "$@"; }
frames_show() {
  xdotool mousemove 0 0
  import -window "$frames" "$work/frames.png"
  wait_seen="$(convert "$work/frames.png" -format '%wx%h, %k colours' info:)"
  [ "$(convert "$work/frames.png" -fill black +opaque "#$1" -format '%k' info:)" = 2 ]
}
frames_do_not_show() { ! frames_show "$1"; }
# The item files other than the edited frame's: how many differ from before.
changed_files() {
  local n=0 f
  for f in "$kleid"/*.bmp; do
    [ "$(basename "$f")" = "$first" ] && continue
    cmp -s "$f" "$work/kleid.before/$(basename "$f")" || n=$((n + 1))
  done
  echo "$n"
}
all_others_changed() { wait_seen="$(changed_files) changed"; [ "${wait_seen% changed}" = "$(( $(ls "$kleid" | grep -ci '\.bmp$') - 1 ))" ]; }
none_changed() { wait_seen="$(changed_files) changed"; [ "${wait_seen% changed}" = 0 ]; }

wait_for 20 "the Frames window does not mark the edited frame" frames_show D02020
keys_to_frames ctrl+a
wait_for 20 "Ctrl+A in the Frames window outlined no frame" frames_show 2060E0
keys_to_frames ctrl+shift+e
wait_for 20 "Ctrl+Shift+E showed no preview" frames_show 20A040
none_changed || fail "the preview wrote files: $wait_seen"
keys_to_frames Return
wait_for 20 "Return after the preview did not write every other frame" all_others_changed
wait_for 20 "the preview's notes stayed after Return" frames_do_not_show 20A040
cmp -s "$kleid/$first" "$work/kleid.before/$first" || fail "the edited frame's file was written"
cmp -s "$kleid/liste.txt" "$work/kleid.before/liste.txt" || fail "the list was written"

keys_to_frames space
sleep 0.6
if [ -n "${ZARVEL_E2E_SHOTS:-}" ]; then
  xdotool mousemove 0 0
  import -window "$frames" "$ZARVEL_E2E_SHOTS/frames-playing.png"
fi
keys_to_frames space
keys_to_frames ctrl+z
wait_for 20 "Ctrl+Z did not write the frames back" none_changed
for f in "$kleid"/*.bmp; do
  cmp -s "$f" "$work/kleid.before/$(basename "$f")" || fail "$(basename "$f") is not back byte for byte"
done
python3 "$here/close_window.py" "$window" || true
