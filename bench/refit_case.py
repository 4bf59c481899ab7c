#!/usr/bin/env python3
"""The refit case at a pack's scale: 10 items of 12 frames on the sample figure, whose walk_3
and walk_7 are shifted 2 pixels right and 1 up in both variants (puppy_f and puppy_m), once by
their pixels (each bitmap widened by white columns on the left, and on the right where the
rounding of a wider bitmap's place asks for it, and 1 white row at the bottom, which moves the
figure 2 right and 1 up as the preview places it) and once by their anchors.
Runs `check --figure-before`, `refit --dry-run` and `refit`, and, for comparison, the
item-by-item way (`frames fit --from walk_1.bmp` on every item), and counts the item frames
moved right, moved wrong, and moved though their figure had not changed (expected: the 20
frames of walk_3 and walk_7 right, none wrong, none else). A frame counts once: the items
share one anchor list for both variants.

Usage: python3 bench/refit_case.py BUILD_DIR [--items N] [--check]
(BUILD_DIR holds zarvel-cli, puppy_f/, puppy_m/ and tep_kleider/kleid/; --check exits 1 when
the refit's counts are not exact.)"""
import argparse, os, re, shutil, struct, subprocess, sys, tempfile

SHIFTED = ("walk_3", "walk_7")
RIGHT, UP = 2, 1


def placement_left(width):
    """Where the preview puts a bitmap's left edge (its anchors aside): the middle of 161
    pixels less half the width, halfway rounded to the even neighbour, plus half the width."""
    n = 161 - width
    centred = n // 2
    if n % 2 != 0 and centred % 2 != 0:
        centred += 1
    return centred + width // 2


def pad_bmp(path, left, bottom, right=0):
    """Widens a BMP (8 or 24 bits) by `left` white columns on the left, `right` on the right
    and `bottom` white rows at the bottom."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    header, width, height, planes, bpp = struct.unpack_from("<IiiHH", data, 14)
    assert bpp in (8, 24), path
    top_down = height < 0
    h = abs(height)
    stride = (width * bpp // 8 + 3) & ~3
    rows = [data[offset + y * stride: offset + y * stride + width * bpp // 8] for y in range(h)]
    if top_down:
        rows.reverse()  # bottom row first from here on
    if bpp == 8:
        palette = data[14 + header: offset]
        entries = [palette[i:i + 4] for i in range(0, len(palette), 4)]
        white = next(i for i, e in enumerate(entries) if e[:3] == b"\xff\xff\xff")
        pixel = bytes([white])
    else:
        pixel = b"\xff\xff\xff"
    new_width, new_h = width + left + right, h + bottom
    new_stride = (new_width * bpp // 8 + 3) & ~3
    body = bytearray()
    blank = pixel * new_width
    for y in range(new_h):
        row = blank if y < bottom else pixel * left + rows[y - bottom] + pixel * right
        body += row + b"\0" * (new_stride - len(row))
    head = bytearray(data[:offset])
    struct.pack_into("<I", head, 2, offset + len(body))
    struct.pack_into("<ii", head, 18, new_width, new_h)
    struct.pack_into("<I", head, 34, len(body))
    open(path, "wb").write(bytes(head) + bytes(body))


def shift_pixels(path, dx, up):
    """Moves a figure's bitmap content `dx` right and `up` up as the preview places it: white
    columns on the left (and right, where the rounding of a wider bitmap's place asks for it)
    and white rows at the bottom, so that nothing of the figure is lost."""
    width, = struct.unpack_from("<i", open(path, "rb").read(), 18)
    for extra in range(0, 4):
        for left in range(0, dx + 4):
            right = extra
            if placement_left(width + left + right) + left - placement_left(width) == dx:
                return pad_bmp(path, left, up, right)
    raise RuntimeError("no padding moves " + path)


def anchors(list_path):
    """Every block of an anchor list: key -> (CenterX, CenterY)."""
    text = open(list_path, encoding="latin-1").read()
    return {m.group(1): (int(m.group(2)), int(m.group(3)))
            for m in re.finditer(r"(\w+:\d+)\r?\nCenterX: (-?\d+)\r?\nCenterY: (-?\d+)", text)}


def shift_anchors(list_path, keys, dx, dy):
    text = open(list_path, encoding="latin-1").read()
    for key in keys:
        pattern = re.compile(r"(%s\r?\nCenterX: )(-?\d+)(\r?\nCenterY: )(-?\d+)" % re.escape(key))
        text = pattern.sub(lambda m: m.group(1) + str(int(m.group(2)) + dx) + m.group(3) + str(int(m.group(4)) + dy), text)
    open(list_path, "w", encoding="latin-1", newline="").write(text)


def make_pack(build, root, items, how):
    figure_before = os.path.join(root, "before")
    pack = os.path.join(root, "pack")
    for folder in (figure_before, pack):
        for variant in ("puppy_f", "puppy_m"):
            shutil.copytree(os.path.join(build, variant), os.path.join(folder, variant))
    for variant in ("puppy_f", "puppy_m"):
        if how == "pixels":
            for name in SHIFTED:
                shift_pixels(os.path.join(pack, variant, name + ".bmp"), RIGHT, UP)
        else:
            # The figure's anchors: the puppy is placed where its CenterX/CenterY say; the
            # sign of each is found from what refit reports, and checked there.
            shift_anchors(os.path.join(pack, variant, "liste.txt"), ["walk:3", "walk:7"], -RIGHT, UP)
    for k in range(items):
        item = os.path.join(pack, "items", "item%02d" % k)
        shutil.copytree(os.path.join(build, "tep_kleider", "kleid"), item)
        all_keys = list(anchors(os.path.join(item, "liste.txt")))
        shift_anchors(os.path.join(item, "liste.txt"), all_keys, k % 3, -(k // 3))  # items apart
    with open(os.path.join(pack, "zarvel-pack.toml"), "w") as toml:
        toml.write('figure = "."\nitems = ["items/*"]\n')
    return pack, figure_before


def lists_of(pack):
    items = sorted(os.listdir(os.path.join(pack, "items")))
    return {i: anchors(os.path.join(pack, "items", i, "liste.txt")) for i in items}


def count(before, after):
    right = wrong = unchanged_moved = 0
    for item, blocks in before.items():
        for key, (x, y) in blocks.items():
            nx, ny = after[item][key]
            frame = key.replace(":", "_")
            if frame in SHIFTED:
                # Right moves the item's CenterX down, up moves its CenterY up.
                if (nx - x, ny - y) == (-RIGHT, UP):
                    right += 1
                else:
                    wrong += 1
            elif (nx, ny) != (x, y):
                unchanged_moved += 1
    return right, wrong, unchanged_moved


def run(cli, *args):
    return subprocess.run([cli, *args], capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--items", type=int, default=10)
    parser.add_argument("--check", action="store_true")
    options = parser.parse_args()
    cli = os.path.join(options.build, "zarvel-cli")
    exact = True
    for how in ("pixels", "anchors"):
        with tempfile.TemporaryDirectory() as root:
            pack, before_figure = make_pack(options.build, root, options.items, how)
            was = lists_of(pack)
            frames = sum(len(b) for b in was.values())
            expected = options.items * len(SHIFTED)
            check = run(cli, "check", pack, "--figure-before", before_figure)
            named = len(re.findall(r"\[refit-needed\]", check.stdout))
            dry = run(cli, "refit", pack, "--figure-before", before_figure, "--dry-run")
            dry_ok = lists_of(pack) == was
            shifts = [l for l in dry.stdout.splitlines() if re.match(r"walk_\d+: ", l)]
            done = run(cli, "refit", pack, "--figure-before", before_figure)
            right, wrong, moved = count(was, lists_of(pack))
            print("%s shifted: check named %d of %d items (refit-needed); refit --dry-run: %s, wrote %s"
                  % (how, named, options.items, ", ".join(shifts) or "no shift", "nothing" if dry_ok else "files"))
            print("  refit: %d of %d frames moved right, %d wrong, %d moved that had not changed"
                  " (%d of %d frames with the right shift; exit %d)"
                  % (right, expected, wrong, moved, frames - wrong - moved, frames, done.returncode))
            exact = exact and done.returncode == 0 and (right, wrong, moved) == (expected, 0, 0) and dry_ok \
                and named == options.items
            # The item-by-item way, on fresh copies of the items.
            shutil.rmtree(os.path.join(pack, "items"))
            for k, item in enumerate(sorted(was)):
                folder = os.path.join(pack, "items", item)
                shutil.copytree(os.path.join(options.build, "tep_kleider", "kleid"), folder)
                shift_anchors(os.path.join(folder, "liste.txt"), list(was[item]), k % 3, -(k // 3))
            assert lists_of(pack) == was
            for item in sorted(was):
                run(cli, "frames", "fit", os.path.join(pack, "items", item), "--from", "walk_1.bmp", "--puppies", pack)
            right, wrong, moved = count(was, lists_of(pack))
            print("  frames fit --from walk_1.bmp on each item: %d of %d right, %d wrong, %d moved that had not changed"
                  " (%d of %d frames with the right shift, none for the unchanged)"
                  % (right, expected, wrong, moved, frames - wrong - moved, frames))
    if options.check and not exact:
        sys.exit("the refit was not exact")


if __name__ == "__main__":
    main()
