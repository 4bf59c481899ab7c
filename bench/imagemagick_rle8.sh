#!/usr/bin/env bash
# The peer of the run-length encoder: the time ImageMagick takes to write the 1024 x 1024
# 8-bit picture of bench_BmpBench as RLE8. Run bench_BmpBench first (it writes the pictures
# to /tmp/zarvel-bench-bmp/). ImageMagick runs as a program, so its encoding time is the
# time of reading and writing RLE8 less the time of reading alone (into null:), each the
# best of several runs. Prints milliseconds.
set -euo pipefail
picture=${1:-/tmp/zarvel-bench-bmp/pal8.bmp}
runs=${2:-15}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

best() { # best time in ms of a command over $runs runs
  local best_ns=
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ns=$((end - start))
    if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
  done
  echo "scale=3; $best_ns / 1000000" | bc
}

read_ms=$(best convert "$picture" null:)
rle_ms=$(best convert "$picture" -compress RLE "BMP3:$out/rle8.bmp")
plain_ms=$(best convert "$picture" "BMP3:$out/plain.bmp")
echo "read only:            $read_ms ms"
echo "read + write RLE8:    $rle_ms ms  ($(stat -c %s "$out/rle8.bmp") bytes)"
echo "read + write plain:   $plain_ms ms"
echo "RLE8 encoding:        $(echo "scale=3; $rle_ms - $read_ms" | bc) ms"
