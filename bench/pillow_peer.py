#!/usr/bin/env python3
"""The peer the animation and item-switch benchmarks are compared with: for each frame it
only reads the puppy and item bitmaps, clears the item's black and pastes both onto a
161 x 121 picture with white left out. Run with Debian's python3-pil:

    /usr/bin/python3 bench/pillow_peer.py /tmp/zarvel-bench-animation-1000

(the folder that bench_AnimationBench writes). Prints milliseconds per frame."""
import sys
import time

from PIL import Image

root = sys.argv[1].rstrip("/") + "/"
frames = int(sys.argv[2]) if len(sys.argv) > 2 else 1000


WHITE = (255, 255, 255)


def opaque_mask(image):
    """255 where the pixel is not white."""
    return image.convert("L").point(lambda v: 0 if v == 255 else 255)


best = None
for run in range(3):
    start = time.perf_counter()
    for k in range(frames):
        name = "frame_%d.bmp" % k
        puppy = Image.open(root + "puppy_f/" + name).convert("RGB")
        item = Image.open(root + "items/" + name).convert("RGB")
        item.paste(WHITE, mask=item.convert("L").point(lambda v: 255 if v == 0 else 0))
        preview = Image.new("RGB", (161, 121), WHITE)
        preview.paste(puppy, (56, 21), opaque_mask(puppy))
        preview.paste(item, (60, 25), opaque_mask(item))
    elapsed = (time.perf_counter() - start) * 1000 / frames
    best = elapsed if best is None else min(best, elapsed)
print("%.3f ms per frame (best of 3 runs of %d frames)" % (best, frames))
