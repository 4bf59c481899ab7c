#!/usr/bin/env bash
# zarvel-cli against its peers on the 1,000-frame generated folder: render --variant both
# --sheet against bench/pillow_sheet_peer.py, check against only reading its files.
# Usage: bash bench/cli_ratios.sh BUILD_DIR   (a Release build with -DZARVEL_BUILD_BENCH=ON)
set -euo pipefail
build="${1:-build-bench}"
here="$(cd "$(dirname "$0")" && pwd)"
folder="${TMPDIR:-/tmp}/zarvel-bench-animation-1000"
json="$(mktemp)"
trap 'rm -f "$json"' EXIT
"$build/bench_CliBench" --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
pillow="$(/usr/bin/python3 "$here/pillow_sheet_peer.py" "$folder")"
/usr/bin/python3 - "$json" "$pillow" <<'PY'
import json, sys
times = {b["name"].split("/")[0]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]}
pillow = float(sys.argv[2].split()[0])
render, check, reads = times["BM_RenderBothSheet1000"], times["BM_Check1000"], times["BM_ReadCheckedFiles1000"]
print("render --variant both --sheet: %.1f ms; Pillow: %.1f ms; Pillow / zarvel-cli = %.2fx (target >= 3)" % (render, pillow, pillow / render))
print("check: %.1f ms; reading its files: %.1f ms; check / reads = %.2fx (target <= 2)" % (check, reads, check / reads))
PY
