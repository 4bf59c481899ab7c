#!/usr/bin/env bash
# End to end: starts the built program under its own Xvfb, waits for the main window,
# checks its size and the session log, loads the bundled sample and clicks a row; then
# checks that start-up fails with exit status 217 when the log cannot be written.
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

for tool in Xvfb xdotool xwininfo import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh test installs it)"
done

# A display of our own: the first free number from 90 on.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

export DISPLAY=":$display" QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
export DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work"

# An earlier, longer log is replaced by the single new line.
printf 'old line 1\r\nold line 2\r\nold line 3\r\n' >"$program.log"
"$program" >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Zarvel MainForm$' | head -n 1) || fail "no window \"Zarvel MainForm\""

geometry=$(xwininfo -id "$window")
width=$(awk '/Width:/ {print $2}' <<<"$geometry")
height=$(awk '/Height:/ {print $2}' <<<"$geometry")
[ "$width" = 699 ] && [ "$height" = 488 ] || fail "client area ${width}x${height}, expected 699x488"
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
[ "$x" = $(((1280 - 707) / 2)) ] && [ "$y" = $(((1024 - 515) / 2)) ] || fail "window at $x,$y is not centred"

log=$(od -An -c "$program.log" | tr -s ' ')
grep -q '^Session Startet: ' "$program.log" || fail "log line: $log"
[ "$(wc -l <"$program.log")" = 1 ] || fail "log holds more than one line: $log"
[ "$(tail -c 2 "$program.log" | od -An -tx1 | tr -d ' ')" = 0d0a ] || fail "log line does not end in CR LF"

# Load, then a click on the first row composes a frame in the preview.
xdotool mousemove --window "$window" 210 18 click 1
sleep 0.5
xdotool mousemove --window "$window" 40 214 click 1
sleep 0.8
import -window root "$work/shot.png"
colours=$(convert "$work/shot.png" -crop "161x121+$((x + 8))+$((y + 56))" -format '%k' info:)
[ "$colours" -gt 3 ] || fail "the preview shows $colours colours after a click on a row"

kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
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
