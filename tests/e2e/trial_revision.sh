#!/usr/bin/env bash
# End to end, with every input counted: the revision of an item already placed on every
# frame, as an item maker does it. Set up by the command line (not counted): a pack with the
# sample figure and a blue scarf (`zarvel-cli new`, a band with a hanging end drawn on
# walk_1, copied to every frame and fitted), whose four sit frames then got fixes of their
# own (moved 2 pixels down, the band's right end trimmed). Counted, in the editor: walk_1,
# a colour of the scarf's table, two stripes across the band; in the Frames window the
# stripes applied to every other frame (Ctrl+A, Ctrl+Shift+E, Return) with the sit frames'
# fixes kept, and walk_1 saved; a fit on both puppies whose box names the frames to review, taken
# back with one Ctrl+Z; playback started and stopped with Space. Two colour variants are
# then two [colourways] of the pack file, rendered by the command line. Prints the inputs,
# step by step, and their sum.
#   bash trial_revision.sh ZARVEL ZARVEL_CLI
set -euo pipefail
cli=$(readlink -f "$2")
source "$(dirname "$(readlink -f "$0")")/editor_script.sh" "$1" Xvfb xdotool xwininfo import convert python3

# Every input goes through these, so that the sum is what was done.
inputs=0
steps=()
key_in() { # WINDOW KEY...: each key press is one input
  local win=$1
  shift
  xdotool windowfocus --sync "$win" key "$@"
  inputs=$((inputs + $#))
}
click_at() { # WINDOW X Y [BUTTON]
  xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"
  inputs=$((inputs + 1))
}
drag_down() { # WINDOW X Y0 Y1: one stroke, one input
  local y
  xdotool mousemove --window "$1" "$2" "$3" mousedown 1
  for y in $(seq "$3" 2 "$4"); do
    xdotool mousemove --window "$1" "$2" "$y"
  done
  xdotool mouseup 1
  inputs=$((inputs + 1))
}
step_done() { steps+=("$1: $((inputs - ${step_start:-0}))"); step_start=$inputs; }

# --- Set-up by the command line --------------------------------------------------------
pack="$work/pack"
scarf="$pack/scarf"
mkdir -p "$pack/figure"
cp -r "$folder/puppy_f" "$folder/puppy_m" "$pack/figure/"
printf 'figure = "figure"\n' >"$pack/zarvel-pack.toml"
"$cli" new "$scarf" --format 8 --puppies "$pack/figure" >/dev/null
# walk_1's scarf: 8 bits, white, blue and teal in its table; a band of 12 x 4 pixels over
# the neck and an end of 3 x 6 hanging from it, in blue.
python3 - "$scarf/walk_1.bmp" <<'PY'
import struct, sys
path = sys.argv[1]
with open(path, "rb") as f:
    data = f.read()
w, h = struct.unpack("<ii", data[18:26])
stride = (w + 3) // 4 * 4
palette = [(255, 255, 255), (0x30, 0xA0, 0xA0), (0x20, 0x40, 0xC0)]
pixels = bytearray(stride * h)
for y in range(h):
    for x in range(w):
        band = 24 <= y <= 27 and 29 <= x <= 40
        end = 28 <= y <= 33 and 30 <= x <= 32
        pixels[(h - 1 - y) * stride + x] = 2 if band or end else 0
table = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
offset = 14 + 40 + len(table)
header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 8, 0, len(pixels), 2835, 2835, len(palette), 0)
with open(path, "wb") as f:
    f.write(header + info + table + bytes(pixels))
PY
"$cli" frames copy "$scarf" --from walk_1.bmp --convert >/dev/null
"$cli" frames fit "$scarf" --from walk_1.bmp >/dev/null
# The sit frames' fixes: 2 pixels down, and the band's last two columns trimmed.
"$cli" frames move "$scarf" --rows 1..4 --by 0,2 >/dev/null
python3 - "$scarf" <<'PY'
import struct, sys
for n in range(1, 5):
    path = "%s/sit_%d.bmp" % (sys.argv[1], n)
    data = bytearray(open(path, "rb").read())
    offset = struct.unpack("<I", data[10:14])[0]
    w, h = struct.unpack("<ii", data[18:26])
    stride = (w + 3) // 4 * 4
    for y in range(24, 28):
        for x in (39, 40):
            data[offset + (h - 1 - y) * stride + x] = 0
    open(path, "wb").write(bytes(data))
PY
cp -r "$scarf" "$work/scarf.before"

# --- The revision in the editor, counted -----------------------------------------------
start_display
start_editor "$program" "$scarf"
# Row 5 of the list is walk_1 (the sit frames come first).
click_at "$window" 40 $((214 + 4 * 13))
wait_for 20 "the preview shows no frame after a click on walk_1" area_has_colours 161 121 8 56 3
title_has() { wait_seen="$(xdotool getwindowname "$window")"; [[ "$wait_seen" == walk_1.bmp* ]]; }
wait_for 20 "the click did not open walk_1" title_has
step_done "walk_1 opened (a click on its row)"

# The stripes' teal from the scarf's table: the pen's entry is framed (blue, nearest to the
# pen's black), teal is the entry left of it.
key_in "$window" ctrl+shift+p Left Return
step_done "teal picked from the colour table (Ctrl+Shift+P, Left, Return)"
area_shot 23 22 352 8 "$work/tool-up.png"
click_at "$window" 363 19
wait_for 20 "the draw tool's button does not show it pressed" area_differs 23 22 352 8 "$work/tool-up.png"
step_done "the draw tool (a click)"

# Where the grid (425 x 449 at 264, 32) shows the scarf: the bounding box of its blue.
xdotool mousemove 0 0
import -window "$window" "$work/main.png"
read -r bx by bw bh < <(convert "$work/main.png" -crop 425x449+264+32 +repage -fill black +opaque "#2040C0" \
  -fill white -opaque "#2040C0" -format '%@' info: | tr 'x+' '  ' | awk '{print $3 + 264, $4 + 32, $1, $2}')
[ "${bw:-0}" -gt 20 ] || fail "the grid shows no blue scarf"
cell=$((bw / 12)) # the band is 12 pixels wide, its end hangs below it
for column in 3 7; do
  drag_down "$window" $((bx + column * cell + cell / 2)) $((by + cell / 2)) $((by + 3 * cell + cell / 2))
done
step_done "two stripes across the band (two strokes)"
if [ -n "${ZARVEL_E2E_SHOTS:-}" ]; then
  xdotool mousemove 0 0
  import -window "$window" "$ZARVEL_E2E_SHOTS/trial-revision-stripes.png"
fi

key_in "$window" ctrl+shift+f
frames=$(timeout 10 xdotool search --sync --name '^Frames$' | head -n 1) || fail "no window \"Frames\""
wait_for 20 "the Frames window is not shown" window_viewable "$frames"
step_done "the Frames window (Ctrl+Shift+F)"

others_changed() {
  local n=0 f
  for f in "$scarf"/*.bmp; do
    [ "$(basename "$f")" = walk_1.bmp ] && continue
    cmp -s "$f" "$work/scarf.before/$(basename "$f")" || n=$((n + 1))
  done
  wait_seen="$n of 11 changed"
  [ "$n" = 11 ]
}
# True when the Frames window shows the colour RRGGBB (the edited frame's red frame, the
# selection's blue outlines, the preview's green notes).
frames_show() {
  xdotool mousemove 0 0
  import -window "$frames" "$work/frames.png"
  wait_seen="$(convert "$work/frames.png" -format '%wx%h, %k colours' info:)"
  [ "$(convert "$work/frames.png" -fill black +opaque "#$1" -format '%k' info:)" = 2 ]
}
wait_for 20 "the Frames window does not mark the edited frame" frames_show D02020
key_in "$frames" ctrl+a
wait_for 20 "Ctrl+A in the Frames window outlined no frame" frames_show 2060E0
key_in "$frames" ctrl+shift+e
wait_for 20 "Ctrl+Shift+E showed no preview" frames_show 20A040
key_in "$frames" Return
wait_for 20 "the stripes were not applied to the 11 other frames" others_changed
cmp -s "$scarf/liste.txt" "$work/scarf.before/liste.txt" || fail "applying the stripes changed the anchors"
step_done "the stripes applied to every other frame (Ctrl+A, Ctrl+Shift+E, Return)"
# The edited frame keeps its changes unsaved until it is saved.
key_in "$frames" ctrl+s
wait_for 20 "Ctrl+S did not save walk_1" bytes_differ "$scarf/walk_1.bmp" "$work/scarf.before/walk_1.bmp"
step_done "walk_1 saved (Ctrl+S)"

# Each frame: the stripes in teal, the rest as it was (the sit frames' trimmed end stays
# white).
python3 - "$scarf" "$work/scarf.before" <<'PY' || fail "a frame lost its own pixels or did not get the stripes"
import struct, sys
def pixels(path):
    data = open(path, "rb").read()
    offset = struct.unpack("<I", data[10:14])[0]
    w, h = struct.unpack("<ii", data[18:26])
    stride = (w + 3) // 4 * 4
    return {(x, y): data[offset + (h - 1 - y) * stride + x] for y in range(h) for x in range(w)}
edited = pixels(sys.argv[1] + "/walk_1.bmp")
before = pixels(sys.argv[2] + "/walk_1.bmp")
stripes = {p for p in edited if edited[p] != before[p]}
assert stripes, "no stripes on walk_1"
for name in ["sit_%d" % n for n in range(1, 5)] + ["walk_%d" % n for n in range(2, 9)]:
    now = pixels("%s/%s.bmp" % (sys.argv[1], name))
    old = pixels("%s/%s.bmp" % (sys.argv[2], name))
    for p in now:
        if p in stripes:
            assert now[p] == edited[p], (name, p)
        else:
            assert now[p] == old[p], (name, p)
    if name.startswith("sit"):
        assert all(now[(x, y)] == 0 for x in (39, 40) for y in range(24, 28)), (name, "trim lost")
PY

key_in "$frames" ctrl+shift+t
report=$(timeout 20 xdotool search --sync --name '^Fits to review$' | head -n 1) || fail "the fit named no frame to review"
wait_for 20 "the box of fits to review is not shown" window_viewable "$report"
key_in "$report" Return
wait_for 20 "the box of fits to review did not close" window_gone "$report"
fitted() { ! cmp -s "$scarf/liste.txt" "$work/scarf.before/liste.txt"; }
wait_for 20 "the fit wrote no anchors" fitted
key_in "$frames" ctrl+z
wait_for 20 "Ctrl+Z did not take the fit back" same_bytes "$scarf/liste.txt" "$work/scarf.before/liste.txt"
step_done "a fit on both puppies, its box read and closed, taken back (Ctrl+Shift+T, Return, Ctrl+Z)"

key_in "$frames" space
sleep 1
if [ -n "${ZARVEL_E2E_SHOTS:-}" ]; then
  xdotool mousemove 0 0
  import -window "$frames" "$ZARVEL_E2E_SHOTS/trial-revision-playing.png"
fi
key_in "$frames" space
step_done "played and stopped (Space, Space)"
editor_inputs=$inputs
python3 "$here/close_window.py" "$window" || true

# --- Two colour variants: the pack file, not copies ------------------------------------
cat >>"$pack/zarvel-pack.toml" <<'TOML'
[colourways.red]
"2040C0" = "C02020"
[colourways.green]
"2040C0" = "20A040"
TOML
"$cli" render "$pack" --sheet "$work/pack.png" --json "$work/pack.json" >"$work/render.log" 2>&1 ||
  fail "render of the pack failed: $(cat "$work/render.log")"
for way in red green; do
  grep -q "scarf@$way/f/walk_1" "$work/pack.json" || fail "the colourway $way is not in the render"
done
[ "$(ls "$pack" | wc -l)" = 3 ] || fail "the colourways made copies: $(ls "$pack")"

echo "Inputs in the editor, step by step:"
printf '  %s\n' "${steps[@]}"
echo "  in all: $editor_inputs inputs"
echo "Colour variants: 2 colourways of 2 lines each in the pack file, no input in the editor"
