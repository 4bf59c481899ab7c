#!/usr/bin/env bash
# The Frames view on the 1,000-frame generated folder against zarvel-cli render --variant
# both --sheet on the same folder: every picture in at most 1.5 times the render, the
# first screenful in at most 100 ms.
# Usage: bash bench/frames_view_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
view="$(mktemp)"
cli="$(mktemp)"
trap 'rm -f "$view" "$cli"' EXIT
"$build/bench_FramesViewBench" --benchmark_format=json --benchmark_out="$view" --benchmark_out_format=json >/dev/null
"$build/bench_CliBench" --benchmark_filter=BM_RenderBothSheet1000 --benchmark_format=json \
    --benchmark_out="$cli" --benchmark_out_format=json >/dev/null
/usr/bin/python3 - "$view" "$cli" <<'PY'
import json, sys
def load(path):
    return {b["name"].split("/")[0]: b for b in json.load(open(path))["benchmarks"]}
view, cli = load(sys.argv[1]), load(sys.argv[2])
allp, first, render = view["BM_FramesViewAllPictures1000"], view["BM_FramesViewFirstScreen1000"], cli["BM_RenderBothSheet1000"]
print("Frames view, all 2,000 pictures: %.1f ms; render --variant both: %.1f ms; view / render = %.2fx (target <= 1.5)"
      % (allp["real_time"], render["real_time"], allp["real_time"] / render["real_time"]))
print("  processor time: %.1f ms against %.1f ms = %.2fx" % (allp["cpu_time"], render["cpu_time"], allp["cpu_time"] / render["cpu_time"]))
print("Frames view, first screenful: %.1f ms, processor time %.1f ms (target <= 100)" % (first["real_time"], first["cpu_time"]))
print("longest pass of the event loop while composing: %.1f ms; the click that opens the view: %.1f ms (target <= 50)"
      % (max(allp["longest_pass_ms"], first["longest_pass_ms"]), max(allp["opening_ms"], first["opening_ms"])))
PY
