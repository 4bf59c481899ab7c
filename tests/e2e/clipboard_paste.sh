#!/usr/bin/env bash
# End to end: an image another program put on the X clipboard (image/png through xclip) is
# pasted into the grid with Ctrl+V, committed with Enter and saved with Ctrl+S; the saved
# bitmap holds the image's colours at the grid's top-left, and keeps its own pixels where
# the image was transparent.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/editor_script.sh" "$1" Xvfb xdotool xwininfo xclip import convert python3

start_display
copy_program_folder
kleid="$app/tep_kleider/kleid"
first=$(find "$kleid" -maxdepth 1 -iname '*.bmp' -printf '%f\n' | sort -V | head -n 1)
cp "$kleid/$first" "$work/before.bmp"

# Pixels of an image as ImageMagick lists them: "x y RRGGBB[AA]" a line.
pixels() { convert "$1" txt:- | sed -n 's/^\([0-9]*\),\([0-9]*\):.*#\([0-9A-Fa-f]\{6,8\}\).*/\1 \2 \3/p'; }

# A 4 x 3 image of two colours of the bitmap's own table, with one transparent pixel.
pixels "$work/before.bmp" >"$work/before.txt"
python3 - "$work/before.txt" "$work/paste.png" <<'PY'
import struct, sys, zlib
counts = {}
for line in open(sys.argv[1]):
    colour = line.split()[2][:6].upper()
    counts[colour] = counts.get(colour, 0) + 1
colours = sorted((c for c in counts if c not in ("FFFFFF", "000000")), key=lambda c: -counts[c])
a, b = (bytes.fromhex(c) for c in (colours[0], colours[-1]))
rows = b""
for y in range(3):
    rows += b"\0" + b"".join((bytes(4) if (x, y) == (2, 1) else (a if (x + y) % 2 else b) + b"\xff") for x in range(4))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 4, 3, 8, 6, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
PY

start_editor "$app/zarvel"
load_and_click_first_row
xclip -selection clipboard -t image/png -i "$work/paste.png" &
extra_pids+=("$!")
clipboard_offers_png() { xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png; }
wait_for 20 "xclip does not offer the image on the clipboard" clipboard_offers_png
# The grid takes the focus with a click (no tool is chosen, so nothing is painted); the
# keys that follow reach the window after the click.
xdotool mousemove --window "$window" 600 400 click 1
keys_to_editor ctrl+v
keys_to_editor Return
[ -n "${ZARVEL_E2E_SHOTS:-}" ] && import -window root "$ZARVEL_E2E_SHOTS/pasted.png"
keys_to_editor ctrl+s
wait_for 20 "Ctrl+S did not save the pasted item" bytes_differ "$kleid/$first" "$work/before.bmp"

pixels "$work/paste.png" >"$work/paste.txt"
pixels "$kleid/$first" >"$work/after.txt"
python3 - "$work/paste.txt" "$work/before.txt" "$work/after.txt" <<'PY' || fail "the saved bitmap does not hold the pasted image"
import sys
def read(path):
    return {(int(x), int(y)): c.upper() for x, y, c in (line.split() for line in open(path))}
paste, before, after = (read(p) for p in sys.argv[1:])
assert after.keys() == before.keys(), "the size changed"
for at, got in sorted(after.items()):
    want = before[at]
    if at in paste and int(paste[at][6:8] or "FF", 16) >= 128:
        want = paste[at][:6]
    assert got[:6] == want[:6], f"pixel {at}: {got}, expected {want}"
PY
