#!/usr/bin/env bash
# Building a pack, in one run: render --trim of a 60-item pack on 8 worker threads against 1
# (target: at least 0.7 x 8 faster), a run with nothing changed against the full build
# (target: at most 5%), one changed item against rendering that item alone (target: at most
# 3x), the stable atlas's page area against a fresh packing (target: at most 1.15), the
# refit of 600 items against reading and writing its files (target: at most 2x), and the
# peak memory of render --trim with GIFs of the pack on 8 threads against that of one of its
# items alone (target: at most 2x, beside the pages).
# Usage: bash bench/pack_build_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench_PackBuildBench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
# Peak memory (kB) of whole commands on the pack the benchmark generated.
pack="${TMPDIR:-/tmp}/zarvel-bench-build-pack-60"
out="$(mktemp -d)"
trap 'rm -f "$json"; rm -rf "$out"' EXIT
peak() { # OUTPUT-FOLDER ARGS...: the peak resident memory of a render into the folder
    local folder="$1"; shift
    /usr/bin/time -f %M -o "$out/peak" "$build/zarvel-cli" render "$@" --sheet "$folder/atlas.png" \
        --json "$folder/atlas.json" --background transparent --trim >/dev/null 2>&1
    cat "$out/peak"
}
for gifs in gif gif-per-animation; do
    target="$out/gifs"; [ "$gifs" = gif ] && target="$out/all.gif"
    rm -rf "$out/pack" "$out/alone" "$out/gifs"*
    whole="$(peak "$out/pack" "$pack" --jobs 8 --$gifs "$target")"
    alone="$(peak "$out/alone" "$pack/items/i7" --$gifs "$target-alone")"
    pages="$(/usr/bin/python3 -c 'import struct,sys; w,h=struct.unpack(">II", open(sys.argv[1],"rb").read(24)[16:24]); print(w*h*4//1024)' "$out/pack/atlas.png")"
    echo "$gifs $whole $alone $pages" >>"$out/memory"
done
/usr/bin/python3 - "$json" "$out/memory" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
if any(r.get("error_occurred") for r in runs):
    sys.exit("a benchmark failed: " + "; ".join(r.get("error_message", "") for r in runs if r.get("error_occurred")))
t = {r["run_name"].replace("/real_time", ""): r for r in runs}
one = t["BM_RenderPack/60/1"]["real_time"]
for jobs in (2, 4, 8):
    many = t["BM_RenderPack/60/%d" % jobs]["real_time"]
    print("render --trim, 60 items: %d jobs %.1f ms, 1 job %.1f ms: %.2fx faster (target >= %.1f)" % (jobs, many, one, one / many, 0.7 * jobs))
full = t["BM_RenderPack/60/8"]["real_time"]
noop = t["BM_RenderNoOp/60"]["real_time"]
print("nothing changed: %.1f ms, %.1f%% of the full build on 8 jobs (target <= 5%%)" % (noop, 100 * noop / full))
changed = t["BM_RenderOneChanged/60"]["real_time"]
alone = t["BM_RenderOneItemAlone/60"]["real_time"]
print("one item changed: %.1f ms, %.2fx rendering it alone (%.1f ms; target <= 3)" % (changed, changed / alone, alone))
refit, files = t["BM_RefitPack/600"]["real_time"], t["BM_RefitPackFilesAlone/600"]["real_time"]
print("refit of 600 items, one frame moved: %.1f ms, %.2fx reading and writing its files (%.1f ms; target <= 2)" % (refit, refit / files, files))
for name, r in sorted(t.items()):
    if name.startswith("BM_StableLayoutArea"):
        items, steps, grouped = name.split("/")[1:4]
        print("stable atlas, %s items after %s changes%s: page area %.3fx a fresh packing (target <= 1.15)"
              % (items, steps, ", animations kept together" if grouped == "1" else "", r["area_ratio"]))
for line in open(sys.argv[2]):
    gifs, whole, alone, pages = line.split()
    whole, alone, pages = int(whole), int(alone), int(pages)
    print("memory, render --trim --%s of 60 items on 8 jobs: %d kB, %.2fx one item alone beside the pages (%d kB; %d kB of pages; target <= 2)"
          % (gifs, whole, (whole - pages) / alone, alone, pages))
PY
