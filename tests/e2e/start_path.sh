#!/usr/bin/env bash
# End to end: --help and --version answer without any display; an unknown option is a
# usage error; `zarvel FOLDER` starts with the folder listed, here a copy of the sample
# item under a name that is not valid UTF-8, so that a click on the first row (without
# Load) composes a frame in the preview.
set -euo pipefail
program=$(readlink -f "$1")
folder=$(dirname "$program")
work=$(mktemp -d)
# Xvfb and the editor are this shell's background jobs.
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
here=$(dirname "$(readlink -f "$0")")
source "$here/session.sh"

# No display at all: the text, status 0, and no session started (the log stays as it is).
log_before=$(stat -c %y "$program.log" 2>/dev/null || echo none)
for option in --help --version; do
  set +e
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$option" 2>"$work/err")
  status=$?
  set -e
  [ "$status" = 0 ] || fail "$option: exit status $status: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "$option wrote to standard error: $(cat "$work/err")"
  case "$option" in
    --help) [[ "$out" == "Usage: zarvel [PATH]"* ]] || fail "--help printed: $out" ;;
    --version) [[ "$out" =~ ^zarvel\ \(Zarvel\)\ [0-9.]+$ ]] || fail "--version printed: $out" ;;
  esac
done

[ "$(stat -c %y "$program.log" 2>/dev/null || echo none)" = "$log_before" ] || fail "--help or --version wrote the session log"

start_display
set +e
"$program" --bogus >"$work/out" 2>"$work/err"
status=$?
set -e
[ "$status" = 2 ] || fail "--bogus: exit status $status, expected 2"
grep -q "unknown option '--bogus'" "$work/err" || fail "--bogus: $(cat "$work/err")"

odd="$work/"$'m\xe4ntel'
cp -r "$folder/tep_kleider/kleid" "$odd"
start_editor "$program" "$odd"
xdotool mousemove --window "$window" 40 214 click 1
wait_for 20 "the preview shows no frame after a click on the first row of the started folder" \
  area_has_colours 161 121 8 56 3
xdotool search --onlyvisible --name '^Zarvelpix$' >/dev/null && fail "an error box is open"
echo "start path checks passed"
