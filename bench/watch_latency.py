#!/usr/bin/env python3
"""render --watch: from a bitmap renamed into place to the new outputs in place (the
build's line is printed once they are), for a generated 60-item pack; median of 9 changes.
Target: at most 100 ms. Usage: python3 bench/watch_latency.py BUILD_DIR
(the pack is the one bench_PackBuildBench generates: run it once first)."""
import os, shutil, subprocess, sys, tempfile, time

build = sys.argv[1] if len(sys.argv) > 1 else "build-bench"
pack = os.path.join(tempfile.gettempdir(), "zarvel-bench-build-pack-60")
if not os.path.exists(os.path.join(pack, "complete")):
    sys.exit("no generated pack: run %s/bench_PackBuildBench --benchmark_filter=RenderPack first" % build)
out = tempfile.mkdtemp(prefix="zarvel-watch-")
watch = subprocess.Popen([os.path.join(build, "zarvel-cli"), "render", pack, "--sheet", os.path.join(out, "atlas.png"),
                          "--json", os.path.join(out, "atlas.json"), "--background", "transparent", "--trim", "--watch"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, bufsize=1)
try:
    print("first build:", watch.stdout.readline().strip())
    item = os.path.join(pack, "items", "i7")
    original = open(os.path.join(item, "walk_1.bmp"), "rb").read()
    times = []
    for k in range(9):
        data = bytearray(original)
        data[-1] = (data[-1] + 1 + k) % 256  # another pixel, so that the item changes
        temporary = os.path.join(item, ".walk_1.bmp.new")
        open(temporary, "wb").write(data)
        start = time.monotonic()
        os.rename(temporary, os.path.join(item, "walk_1.bmp"))
        line = watch.stdout.readline().strip()
        times.append((time.monotonic() - start) * 1000)
        time.sleep(0.2)
    open(os.path.join(item, "walk_1.bmp"), "wb").write(original)
    times.sort()
    print("last build:", line)
    print("rename to outputs in place: median %.0f ms, fastest %.0f ms, slowest %.0f ms (target <= 100)"
          % (times[len(times) // 2], times[0], times[-1]))
finally:
    watch.terminate()
    watch.wait()
    shutil.rmtree(out, ignore_errors=True)
