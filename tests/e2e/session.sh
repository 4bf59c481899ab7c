# Sourced by the end-to-end scripts: a display of their own, the editor started on it,
# and the first load-and-click of a row. Expects $work (a temporary folder) and fail().
# Every wait is for a condition, with a time limit (wait.sh).
source "$(dirname "${BASH_SOURCE[0]}")/wait.sh"

# Starts Xvfb on the first free display (it picks the number itself and tells it back);
# sets xvfb_pid and the environment the editor is started in.
start_display() {
  local number="" attempt
  # A FIFO of our own, opened for reading and writing so that it never reports its end
  # (a process substitution's descriptor can be closed by the shell before it is opened
  # when the machine is busy).
  mkfifo "$work/displayfd"
  exec {fd}<>"$work/displayfd"
  # Another X server starting at the same moment can take the display number Xvfb chose,
  # and it then gives up: a few tries.
  for attempt in 1 2 3; do
    Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      read -r -t 0.1 -u "$fd" number && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
    done
    [ -n "$number" ] && break
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  exec {fd}<&-
  [ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$number" QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
  export DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work"
}

# Starts PROGRAM (with any ARGUMENTS) with its output in $work/out.log and waits for its main window; sets
# app_pid, window, geometry (xwininfo's report) and x, y (the client area on the screen).
start_editor() {
  "$@" >"$work/out.log" 2>&1 &
  app_pid=$!
  window=$(timeout 20 xdotool search --sync --name '^Zarvel MainForm$' | head -n 1) || fail "no window \"Zarvel MainForm\""
  geometry=$(xwininfo -id "$window")
  x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
  y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
}

# Saves the W x H area at X, Y of the main window's client area as FILE, from a fresh
# screenshot taken with the pointer out of the way (kept in $work/shot.png).
area_shot() {
  xdotool mousemove 0 0
  import -window root "$work/shot.png"
  convert "$work/shot.png" -crop "${1}x${2}+$((x + $3))+$((y + $4))" +repage "$5"
}

# Saves the preview (161 x 121 at window position 8, 56) as FILE.
preview_shot() { area_shot 161 121 8 56 "$1"; }

# True when the W x H area at X, Y of the client area shows more than N colours.
area_has_colours() {
  area_shot "$1" "$2" "$3" "$4" "$work/area.png"
  wait_seen="$(convert "$work/area.png" -format '%k' info:) colours"
  [ "${wait_seen% colours}" -gt "$5" ]
}

# True when the W x H area at X, Y differs from the picture in FILE.
area_differs() {
  area_shot "$1" "$2" "$3" "$4" "$work/area.png"
  [ "$(compare -metric AE "$work/area.png" "$5" null: 2>&1 || true)" != 0 ]
}

# True when the preview is (=) or is not (!=) the picture in FILE.
preview_is() {
  local differing
  preview_shot "$work/preview.png"
  differing=$(compare -metric AE "$work/preview.png" "$2" null: 2>&1 || true)
  wait_seen="$differing pixels differ"
  if [ "$1" = "=" ]; then [ "$differing" = 0 ]; else [ "$differing" != 0 ]; fi
}

# Load (the default path names the sample item): the first row of the list shows its name;
# then a click on it composes a frame in the preview. The screen is kept in $work/shot.png.
load_and_click_first_row() {
  xdotool mousemove --window "$window" 210 18 click 1
  wait_for 20 "Load listed no row" area_has_colours 100 14 12 210 1
  xdotool mousemove --window "$window" 40 214 click 1
  wait_for 20 "the preview shows no frame after a click on a row" area_has_colours 161 121 8 56 3
}

# Selects the draw tool (its button at 352, 8 of the client area shows it pressed).
select_draw_tool() {
  area_shot 23 22 352 8 "$work/tool-up.png"
  xdotool mousemove --window "$window" 363 19 click 1
  wait_for 20 "the draw tool's button does not show it pressed" \
    area_differs 23 22 352 8 "$work/tool-up.png"
}

window_title_is() {
  wait_seen="\"$(xdotool getwindowname "$window")\""
  [ "$wait_seen" = "\"$1\"" ]
}

# Waits for the main window's title to become $1.
expect_title() {
  wait_for 20 "the title did not become \"$1\"" window_title_is "$1"
}

# Waits for the preview to be (=) or not to be (!=) the picture in FILE; fails with MESSAGE
# otherwise.
expect_preview() {
  wait_for 20 "$3" preview_is "$1" "$2"
}

# Keys typed into the main window (focused first). The caller waits for what they do.
keys_to_editor() {
  xdotool windowfocus --sync "$window" key "$@"
}

# A copy of the program folder in $work/app (where Save may write): sets app.
copy_program_folder() {
  app="$work/app"
  rm -rf "$app"
  mkdir -p "$app"
  cp "$program" "$app/zarvel"
  cp -r "$folder/puppy_f" "$folder/puppy_m" "$folder/tep_kleider" "$app/"
}
