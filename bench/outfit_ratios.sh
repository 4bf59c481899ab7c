#!/usr/bin/env bash
# Outfits, in one run: the editor's move key and stroke with three outfit items shown against
# none shown (target: at most 2x), and render --outfit of a 4-item outfit (--layer outfit)
# against rendering the four items' layers, in a grid and trimmed, on 1 and 4 worker threads
# (target: at most 1.2x), and against those and the figure's layer (the five renders it
# replaces).
# Usage: bash bench/outfit_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
editor="$(mktemp)"
render="$(mktemp)"
trap 'rm -f "$editor" "$render"' EXIT
QT_QPA_PLATFORM=offscreen "$build/bench_OutfitEditorBench" --benchmark_format=json --benchmark_out="$editor" \
  --benchmark_out_format=json >/dev/null
"$build/bench_OutfitRenderBench" --benchmark_format=json --benchmark_out="$render" --benchmark_out_format=json >/dev/null
/usr/bin/python3 - "$editor" "$render" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"] + json.load(open(sys.argv[2]))["benchmarks"]
if any(r.get("error_occurred") for r in runs):
    sys.exit("a benchmark failed: " + "; ".join(r.get("error_message", "") for r in runs if r.get("error_occurred")))
t = {r["run_name"].replace("/real_time", ""): r["real_time"] for r in runs}
unit = {r["run_name"].replace("/real_time", ""): r["time_unit"] for r in runs}
for name, what in (("BM_MoveKey", "move key"), ("BM_Stroke", "stroke of 20 cells")):
    none, three = t[name + "/outfit_items:0"], t[name + "/outfit_items:3"]
    u = unit[name + "/outfit_items:0"]
    print("editor, %s: %.3g %s with 3 outfit items shown, %.3g %s with none: %.2fx (target <= 2)" % (what, three, u, none, u, three / none))
for trim, layout in ((0, "grid"), (1, "trimmed atlas")):
    for jobs in (1, 4):
        key = "/trim:%d/jobs:%d" % (trim, jobs)
        outfit, items = t["BM_RenderOutfitLayer" + key], t["BM_RenderItemLayers" + key]
        five = t["BM_RenderItemAndFigureLayers" + key]
        print("render --outfit, 4 items, %s, %d job%s: %.1f ms, the four items' layers %.1f ms: %.2fx (target <= 1.2);"
              " with the figure's layer too %.1f ms: %.2fx"
              % (layout, jobs, "" if jobs == 1 else "s", outfit, items, outfit / items, five, outfit / five))
PY
