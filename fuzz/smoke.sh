#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a few seconds each on its seed corpus, so that
# a target that no longer builds, or a fault one finds at once, fails the run:
#     bash fuzz/smoke.sh [BUILD_DIR [SECONDS]]     (default build-fuzz/, 5 s)
# Every Fuzz* program of the build runs. Seeds: fuzz/corpus/<target>/ where it exists, and
# for the BMP targets (FuzzBmp*) the public BMP suite (../shared/testdata/bmpsuite/{g,q,b}
# beside the checkout, or $ZARVEL_BMP_SUITE).
# What a run finds new goes to a temporary folder, never into the seeds; an input that
# fails a target is kept in BUILD_DIR/fuzz-artifacts/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-fuzz}" && pwd)
seconds=${2:-5}
suite=${ZARVEL_BMP_SUITE:-$root/../shared/testdata/bmpsuite}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/fuzz-artifacts"

bmp_seeds=()
for sub in g q b; do
  [ -d "$suite/$sub" ] && bmp_seeds+=("$suite/$sub")
done
[ ${#bmp_seeds[@]} -gt 0 ] || echo "fuzz: no BMP suite at $suite; the BMP targets start from nothing"

targets=()
for program in "$build"/Fuzz*; do
  [ -f "$program" ] && [ -x "$program" ] && targets+=("$(basename "$program")")
done
[ ${#targets[@]} -gt 0 ] || { echo "fuzz: no fuzz targets in $build" >&2; exit 1; }

for target in "${targets[@]}"; do
  seeds=()
  [ -d "$root/fuzz/corpus/$target" ] && seeds+=("$root/fuzz/corpus/$target")
  [[ "$target" == FuzzBmp* ]] && seeds+=("${bmp_seeds[@]}")
  mkdir "$work/$target"
  echo "fuzz: $target for $seconds s on ${#seeds[@]} seed folder(s)"
  if ! "$build/$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" "$work/$target" "${seeds[@]}" >"$work/$target.log" 2>&1; then
    tail -n 40 "$work/$target.log" >&2
    echo "fuzz: $target failed (the input is kept in $build/fuzz-artifacts/)" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$work/$target.log" || true
done
echo "fuzz: ${#targets[@]} targets ran $seconds s each without a fault"
