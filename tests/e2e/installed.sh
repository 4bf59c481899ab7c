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
source "$(dirname "$(readlink -f "$0")")/session.sh"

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
grep -qx "Exec=\"$prefix/bin/zarvel\" %f" "$entry" || fail "Exec: $(grep '^Exec=' "$entry")"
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
  # Started by its link from elsewhere, it finds the puppies beside the installed program.
  (cd "$work" && "$prefix/bin/zarvel-cli" check "$prefix/lib/zarvel/tep_kleider/kleid") >"$work/check.log" 2>&1 \
    || fail "bin/zarvel-cli check: $(cat "$work/check.log")"
  grep -q ': 0 errors,' "$work/check.log" || fail "bin/zarvel-cli check: $(cat "$work/check.log")"
  page="$prefix/share/man/man1/zarvel-cli.1"
  [ -f "$page" ] || fail "no manual page of zarvel-cli"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/man.txt") || fail "man: $warnings"
  [ -z "$warnings" ] || fail "manual page: $warnings"
  grep -q -- "--sheet" "$work/man.txt" || fail "the manual page lacks the options of --help"
fi

# The installed editor, started by its link.
start_display
cd "$work"
start_editor "$prefix/bin/zarvel"

[ -f "$prefix/lib/zarvel/zarvel.log" ] || fail "no session log beside the installed program"
grep -q '^Session Startet: ' "$prefix/lib/zarvel/zarvel.log" || fail "log: $(cat "$prefix/lib/zarvel/zarvel.log")"
[ ! -e "$prefix/bin/zarvel.log" ] || fail "a log beside the link"

# Load (the default path names the installed sample item), then a row composes.
load_and_click_first_row
[ -n "${ZARVEL_SHOT:-}" ] && cp "$work/shot.png" "$ZARVEL_SHOT"
if xdotool search --onlyvisible --name "^Zarvelpix$" >/dev/null 2>&1; then
  fail "an error box opened"
fi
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
