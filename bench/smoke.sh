#!/usr/bin/env bash
# Runs every benchmark program of a build once, briefly (each benchmark for about one
# iteration, at the smallest size where a program has several), so that one that no
# longer works fails the run; no time is judged:
#     bash bench/smoke.sh [BUILD_DIR]     (default build/, configured with -DZARVEL_BUILD_BENCH=ON)
# A program fails when it exits with a fault or a status other than 0, when a benchmark
# reports an error (SkipWithError) or when it ran no benchmark at all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

# Where a program runs the same work at several sizes, the smallest alone.
declare -A smallest=(
  [bench_DrawGridBench]='/cells:64/'
  [bench_FramesOperationsLoopBench]='/frames:20/'
  [bench_CliScaleBench]='/frames:1000/'
)

programs=()
for program in "$build"/bench_*; do
  [ -f "$program" ] && [ -x "$program" ] && programs+=("$(basename "$program")")
done
[ ${#programs[@]} -gt 0 ] || { echo "bench: no benchmark programs in $build" >&2; exit 1; }

for name in "${programs[@]}"; do
  printf 'bench: %s: ' "$name"
  started=$SECONDS
  status=0
  (cd "$build" && timeout 900 "./$name" --benchmark_min_time=0.001 --benchmark_filter="${smallest[$name]:-.}" \
    --benchmark_out="$work/$name.json" --benchmark_out_format=json) >"$work/$name.log" 2>&1 || status=$?
  if [ "$status" != 0 ] || ! python3 - "$work/$name.json" <<'PY'; then
import json, sys
try:
    runs = json.load(open(sys.argv[1])).get('benchmarks', [])
except (OSError, ValueError) as error:
    sys.exit('no report: %s' % error)
failed = ['%s: %s' % (r['name'], r.get('error_message', '')) for r in runs if r.get('error_occurred')]
if failed or not runs:
    sys.exit('\n'.join(failed) or 'no benchmark ran')
print('%d benchmarks ran' % len(runs), end='')
PY
    echo >&2
    tail -n 40 "$work/$name.log" >&2
    echo "bench: $name failed (exit status $status)" >&2
    exit 1
  fi
  echo " ($((SECONDS - started)) s)"
done
echo "bench: ${#programs[@]} programs ran without an error in $SECONDS s"
