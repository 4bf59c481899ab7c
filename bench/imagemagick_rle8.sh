#!/usr/bin/env bash
# The peer of the run-length encoder: the time ImageMagick takes to write the 1024 x 1024
# 8-bit picture of bench_BmpBench as RLE8. Run bench_BmpBench first (it writes the pictures
# to /tmp/zarvel-bench-bmp/). ImageMagick repeats each command in its own process (-bench,
# one thread); its encoding time is the processor time of reading and writing RLE8 less
# that of reading alone (into null:), per picture. Processor time, not wall-clock time, so
# other work on a busy machine does not inflate it. Compare with the CPU column of
# BM_EncodeRle8Afresh and BM_EncodeZarvel/3. Milliseconds.
set -euo pipefail
picture=${1:-/tmp/zarvel-bench-bmp/pal8.bmp}
runs=${2:-60}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# User time in ms per repetition, from ImageMagick's last "Performance" line.
per_run() {
  convert -limit thread 1 -bench "$runs" "$@" 2>&1 | tail -1 \
    | awk -v n="$runs" '{ for (i = 1; i <= NF; ++i) if ($i ~ /u$/) { sub(/u$/, "", $i); printf "%.3f", $i * 1000 / n } }'
}

read_ms=$(per_run "$picture" null:)
rle_ms=$(per_run "$picture" -compress RLE "BMP3:$out/rle8.bmp")
plain_ms=$(per_run "$picture" "BMP3:$out/plain.bmp")
echo "read only:            $read_ms ms"
echo "read + write RLE8:    $rle_ms ms ($(stat -c %s "$out/rle8.bmp") bytes)"
echo "read + write plain:   $plain_ms ms"
echo "RLE8 encoding:        $(echo "$rle_ms - $read_ms" | bc) ms"
