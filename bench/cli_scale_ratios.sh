#!/usr/bin/env bash
# How check and render --trim grow from the 1,000-frame generated folder to the 10,000-frame
# one: their time at 10,000 frames over their time at 1,000, in one run (target: at most 11),
# in one process and as whole commands.
# Usage: bash bench/cli_scale_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench_CliScaleBench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
/usr/bin/python3 - "$json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
if any(r.get("error_occurred") for r in runs):
    sys.exit("a benchmark failed: " + "; ".join(r.get("error_message", "") for r in runs if r.get("error_occurred")))
times = {}
for r in runs:
    if r.get("aggregate_name") == "median":
        name, frames = r["run_name"].split("/")[:2]
        times[(name, int(frames.split(":")[1]))] = r["real_time"]
for name, what in (("BM_Check", "check"), ("BM_RenderTrim", "render --trim")):
    small, large = times[(name, 1000)], times[(name, 10000)]
    print("%s: 1,000 frames %.1f ms; 10,000 frames %.1f ms; ratio %.1fx (target <= 11)" % (what, small, large, large / small))
PY

# The same as whole commands on the same generated folders, each run into an empty output
# folder as a first build is (median of 5): in one process the benchmark's small folder
# reuses memory its earlier iterations freed, which a command never can.
/usr/bin/python3 - "$build/zarvel-cli" "${TMPDIR:-/tmp}" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile, time
cli, tmp = sys.argv[1], sys.argv[2]
times = {}
out = tempfile.mkdtemp()
try:
    for frames in (1000, 10000):
        root = os.path.join(tmp, "zarvel-bench-animation-%d" % frames) + "/"
        for what, args in (("check", ["check", root + "items", "--puppies", root]),
                           ("render --trim", ["render", root + "items", "--puppies", root, "--variant", "both",
                                              "--background", "transparent", "--trim", "--sheet", out + "/s.png",
                                              "--json", out + "/s.json"])):
            runs = []
            for _ in range(5):
                shutil.rmtree(out, ignore_errors=True)
                os.makedirs(out)
                started = time.perf_counter()
                done = subprocess.run([cli] + args, capture_output=True)
                runs.append(time.perf_counter() - started)
                if done.returncode not in (0, 1) or (what != "check" and done.returncode != 0):
                    sys.exit("%s failed: %s" % (what, done.stderr.decode()[:400]))
            times[(what, frames)] = statistics.median(runs) * 1000
finally:
    shutil.rmtree(out, ignore_errors=True)
for what in ("check", "render --trim"):
    small, large = times[(what, 1000)], times[(what, 10000)]
    print("zarvel-cli %s: 1,000 frames %.1f ms; 10,000 frames %.1f ms; ratio %.1fx (target <= 11)" % (what, small, large, large / small))
PY
