# Sourced by the end-to-end scripts: a display of their own, the editor started on it,
# and the first load-and-click of a row. Expects $work (a temporary folder) and fail().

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

# Load (the default path names the sample item), then a click on the first row composes a
# frame in the preview; the screen is kept in $work/shot.png.
load_and_click_first_row() {
  xdotool mousemove --window "$window" 210 18 click 1
  sleep 0.5
  xdotool mousemove --window "$window" 40 214 click 1
  sleep 0.8
  import -window root "$work/shot.png"
  local colours
  colours=$(convert "$work/shot.png" -crop "161x121+$((x + 8))+$((y + 56))" -format '%k' info:)
  [ "$colours" -gt 3 ] || fail "the preview shows $colours colours after a click on a row"
}

# Waits up to five seconds for the main window's title to become $1.
expect_title() {
  local title=""
  for _ in $(seq 50); do
    title=$(xdotool getwindowname "$window")
    [ "$title" = "$1" ] && return 0
    sleep 0.1
  done
  fail "title \"$title\", expected \"$1\""
}

# Saves the preview (161 x 121 at window position 8, 56) as FILE, from a fresh screenshot
# taken with the pointer out of the way.
preview_shot() {
  xdotool mousemove 0 0
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "161x121+$((x + 8))+$((y + 56))" +repage "$1"
}

# Waits up to five seconds for the preview to be (=) or not to be (!=) the picture in FILE;
# fails with MESSAGE otherwise.
expect_preview() {
  local differing
  for _ in $(seq 20); do
    preview_shot "$work/preview.png"
    differing=$(compare -metric AE "$work/preview.png" "$2" null: 2>&1 || true)
    if [ "$1" = "=" ]; then [ "$differing" = 0 ] && return 0; else [ "$differing" != 0 ] && return 0; fi
    sleep 0.25
  done
  fail "$3"
}

# Keys typed into the main window (focused first), then a moment for the window to follow.
keys_to_editor() {
  xdotool windowfocus --sync "$window" key "$@"
  sleep 0.3
}

# A copy of the program folder in $work/app (where Save may write): sets app.
copy_program_folder() {
  app="$work/app"
  rm -rf "$app"
  mkdir -p "$app"
  cp "$program" "$app/zarvel"
  cp -r "$folder/puppy_f" "$folder/puppy_m" "$folder/tep_kleider" "$app/"
}
