#!/usr/bin/env bash
# check of a generated pack (600 items x 13 frames) against its peers, in one run of
# bench_PackCheckBench: --jobs N against --jobs 1, --jobs 1 against reading the files it
# reads, the pack's check against 15 processes of the one-folder check, and the peak memory
# of a check of 1,800 items against one of 600.
# Usage: bash bench/pack_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench_PackCheckBench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
/usr/bin/python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
time = {r["name"].split("/iterations")[0]: r["real_time"] for r in runs}
one = time["BM_PackCheck/1"]
for jobs in (2, 4, 8):
    t = time["BM_PackCheck/%d" % jobs]
    print("--jobs %d: %.0f ms, %.2fx faster than --jobs 1 (%.0f ms); target >= %.1fx" % (jobs, t, one / t, one, 0.7 * jobs))
reads = time["BM_ReadPackFiles"]
print("--jobs 1 / reading its files (%.0f ms) = %.2fx; target <= 1.5x" % (reads, one / reads))
procs = time["BM_Processes15OneFolderEach"]
best = min(time["BM_PackCheck/%d" % j] for j in (1, 2, 4, 8))
print("15 processes of the one-folder check: %.0f ms; the pack's check (best) is %.2fx faster" % (procs, procs / best))
peak = {int(r["items"]): r["peak_rss_kb"] for r in runs if r["name"].startswith("BM_PackCheckPeakMemory")}
print("peak memory: %.0f kB for 600 items, %.0f kB for 1,800 (ratio %.2f; bounded: about 1)" % (peak[600], peak[1800], peak[1800] / peak[600]))
PY
