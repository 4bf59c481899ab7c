#!/usr/bin/env bash
# End to end, installed: `cmake --install` into a temporary prefix; the desktop entry,
# AppStream metadata and manual page pass their validators; the editor started through
# bin/zarvel under its own Xvfb finds its puppies and sample item in lib/zarvel/ (a row
# composes) and writes its log there; installing again keeps an edited sample file.
set -euo pipefail
build=$(readlink -f "$1")
work=$(mktemp -d)
prefix="$work/prefix with space"
manifest="$build/install_manifest.txt"
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  # The build's own install manifest (of the user's install) is left as it was.
  if [ -e "$work/manifest.saved" ]; then mv "$work/manifest.saved" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cmake Xvfb xdotool xwininfo import convert identify desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/setup.sh test installs it)"
done
[ -e "$manifest" ] && cp "$manifest" "$work/manifest.saved"

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "install: $(cat "$work/install.log")"
program="$prefix/lib/zarvel/zarvel"
[ -x "$program" ] || fail "no program at lib/zarvel/zarvel"
for folder in puppy_f puppy_m tep_kleider/kleid; do
  [ -f "$prefix/lib/zarvel/$folder/liste.txt" ] || fail "no $folder/liste.txt beside the installed program"
done
[ "$(readlink "$prefix/bin/zarvel")" = ../lib/zarvel/zarvel ] || fail "bin/zarvel: $(ls -l "$prefix/bin/zarvel")"
grep -qx "$prefix/bin/zarvel" "$manifest" || fail "bin/zarvel is not in the install manifest"

# Desktop entry, icons, AppStream metadata: where the menu looks, and valid.
id=org.zarvel.Zarvel
entry="$prefix/share/applications/$id.desktop"
desktop-file-validate "$entry" || fail "desktop entry not valid"
grep -qx "Exec=\"$prefix/bin/zarvel\"" "$entry" || fail "Exec: $(grep '^Exec=' "$entry")"
# The metadata on its own, and with the desktop entry it names, in the installed tree.
appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml" >"$work/appstream.log" \
  && appstreamcli validate-tree --no-net "$prefix" >>"$work/appstream.log" \
  || fail "AppStream metadata: $(cat "$work/appstream.log")"
grep -qx "Icon=$id" "$entry" || fail "the desktop entry names another icon"
grep -q "<svg" "$prefix/share/icons/hicolor/scalable/apps/$id.svg" || fail "no SVG icon"
for size in 48 256; do
  [ "$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png")" = "${size}x${size}" ] \
    || fail "no ${size} px icon"
done

# zarvel-cli, where it is built: its link and its manual page.
if [ -e "$build/zarvel-cli" ]; then
  [ "$(readlink "$prefix/bin/zarvel-cli")" = ../lib/zarvel/zarvel-cli ] || fail "bin/zarvel-cli is no link"
  "$prefix/bin/zarvel-cli" --version >/dev/null || fail "bin/zarvel-cli --version"
  page="$prefix/share/man/man1/zarvel-cli.1"
  [ -f "$page" ] || fail "no manual page of zarvel-cli"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt") || fail "man: $warnings"
  [ -z "$warnings" ] || fail "manual page: $warnings"
  grep -q -- "--sheet" "$work/man.txt" || fail "the manual page lacks the options of --help"
fi

# The installed editor, started by its link.
work_display() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local number=""
  for _ in $(seq 50); do
    read -r -t 0.1 -u "$fd" number && break
  done
  [ -n "$number" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  display=":$number"
}
work_display
export DISPLAY="$display" QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0 QT_FONT_DPI=96
export DBUS_SESSION_BUS_ADDRESS=disabled: XDG_RUNTIME_DIR="$work"
cd "$work"
"$prefix/bin/zarvel" >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name '^Zarvel MainForm$' | head -n 1) || fail "no window \"Zarvel MainForm\""
geometry=$(xwininfo -id "$window")
x=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")

[ -f "$prefix/lib/zarvel/zarvel.log" ] || fail "no session log beside the installed program"
grep -q '^Session Startet: ' "$prefix/lib/zarvel/zarvel.log" || fail "log: $(cat "$prefix/lib/zarvel/zarvel.log")"
[ ! -e "$prefix/bin/zarvel.log" ] || fail "a log beside the link"

# Load (the default path names the installed sample item), then a row composes.
xdotool mousemove --window "$window" 210 18 click 1
sleep 0.5
xdotool mousemove --window "$window" 40 214 click 1
sleep 0.8
if xdotool search --onlyvisible --name "^Zarvelpix$" >/dev/null 2>&1; then
  fail "an error box opened"
fi
import -window root "$work/shot.png"
[ -n "${ZARVEL_SHOT:-}" ] && cp "$work/shot.png" "$ZARVEL_SHOT"
colours=$(convert "$work/shot.png" -crop "161x121+$((x + 8))+$((y + 56))" -format '%k' info:)
[ "$colours" -gt 3 ] || fail "the preview shows $colours colours after a click on a row"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=""

# Installing again keeps a user's edit of the sample item and still lists it for removal.
sample="$prefix/lib/zarvel/tep_kleider/kleid/liste.txt"
printf 'edited\r\n' >"$sample"
cmake --install "$build" --prefix "$prefix" >"$work/install2.log" || fail "second install"
[ "$(cat "$sample")" = $'edited\r' ] || fail "the second install replaced the edited sample"
grep -qx "$sample" "$manifest" || fail "the kept sample is not in the install manifest"
echo "installed end-to-end checks passed"
