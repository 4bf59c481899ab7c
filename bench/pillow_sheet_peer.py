#!/usr/bin/env python3
"""The peer of `zarvel-cli render --variant both --sheet`: for every frame of both puppy
variants it reads the anchor lists (once) and the two bitmaps, tints the puppy (colours
other than white and black ANDed with the tint), clears the item's black, places both by
the editor's rules, pastes them with white left out onto the background, and writes the
same sprite sheet as a PNG (zlib level 1, as zarvel-cli writes it). Run with Debian's
python3-pil on the folder bench_AnimationBench / bench_CliBench writes:

    /usr/bin/python3 bench/pillow_sheet_peer.py /tmp/zarvel-bench-animation-1000

Prints milliseconds for the whole sheet (best of 3 runs)."""
import os
import sys
import time

from PIL import Image

root = sys.argv[1].rstrip("/") + "/"
TINT = (0xFF, 0x80, 0x00)
WHITE = (255, 255, 255)


def anchors(folder):
    """key -> (CenterX, CenterY) of the first block of each key."""
    lines = open(folder + "liste.txt", "rb").read().decode("latin-1").splitlines()
    values = {}
    for i, line in enumerate(lines):
        key = line.strip()
        if key not in values and i + 2 < len(lines):
            try:
                x = int(lines[i + 1].replace("CenterY:", "").replace("CenterX:", ""))
                y = int(lines[i + 2].replace("CenterY:", "").replace("CenterX:", ""))
            except ValueError:
                continue
            values[key] = (x, y)
    return values


def place(image, anchor):
    w, h = image.size
    return round(161 / 2 - w / 2) + w // 2 - anchor[0], 121 - h - anchor[1] - 40


def tinted(puppy):
    bands = [b.point(lambda v, t=t: v & t) for b, t in zip(puppy.split(), TINT)]
    result = Image.merge("RGB", bands)
    grey = puppy.convert("L")
    white_or_black = grey.point(lambda v: 255 if v in (0, 255) else 0)
    # white and black keep their colour (the grey test is exact for the benchmark's colours)
    result.paste(puppy, mask=white_or_black)
    return result


def opaque_mask(image):
    return image.convert("L").point(lambda v: 0 if v == 255 else 255)


def render(out):
    names = sorted((n for n in os.listdir(root + "items") if n.lower().endswith(".bmp")),
                   key=lambda n: int(n[6:-4]))
    item_anchors = anchors(root + "items/")
    sheet = Image.new("RGB", (161 * len(names), 121 * 2), WHITE)
    for row, variant in enumerate(("puppy_f/", "puppy_m/")):
        puppy_anchors = anchors(root + variant)
        for column, name in enumerate(names):
            key = name[:-4].replace("_", ":").strip()
            puppy = tinted(Image.open(root + variant + name).convert("RGB"))
            item = Image.open(root + "items/" + name).convert("RGB")
            item.paste(WHITE, mask=item.convert("L").point(lambda v: 255 if v == 0 else 0))
            preview = Image.new("RGB", (161, 121), WHITE)
            preview.paste(puppy, place(puppy, puppy_anchors.get(key, (0, 0))), opaque_mask(puppy))
            preview.paste(item, place(item, item_anchors.get(key, (0, 0))), opaque_mask(item))
            sheet.paste(preview, (column * 161, row * 121))
    sheet.save(out, compress_level=1)


best = None
for run in range(3):
    start = time.perf_counter()
    render(root + "pillow-sheet.png")
    elapsed = (time.perf_counter() - start) * 1000
    best = elapsed if best is None else min(best, elapsed)
print("%.1f ms for the sheet (best of 3 runs)" % best)
