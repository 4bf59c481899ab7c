#!/usr/bin/env bash
# Builds Zarvel with its tests and runs every test (widget tests offscreen, the
# end-to-end tests under their own Xvfb).
#   --sanitize  the build goes to build-asan/ with AddressSanitizer and
#               UndefinedBehaviorSanitizer, and a report fails its test.
#   --bench     the plain build (build/) with the benchmarks too; after the tests each
#               benchmark program runs once, briefly (bench/smoke.sh): one that fails or
#               crashes fails the run. No time is judged.
#   --fuzz      no tests: the fuzz targets built with clang into build-fuzz/ and run for a
#               few seconds each on their seeds (fuzz/smoke.sh); a fault fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  --sanitize)
    bash scripts/setup.sh test
    ZARVEL_BUILD_DIR=build-asan bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON -DZARVEL_SANITIZE=ON
    dir=build-asan
    ;;
  --bench)
    bash scripts/setup.sh test
    bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON -DZARVEL_BUILD_BENCH=ON
    dir=build
    ;;
  --fuzz)
    bash scripts/setup.sh fuzz
    ZARVEL_BUILD_DIR=build-fuzz bash scripts/build.sh -DCMAKE_CXX_COMPILER=clang++ -DZARVEL_BUILD_FUZZ=ON
    exec bash fuzz/smoke.sh build-fuzz
    ;;
  "")
    bash scripts/setup.sh test
    bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON
    dir=build
    ;;
  *)
    echo "usage: $0 [--sanitize | --bench | --fuzz]" >&2
    exit 2
    ;;
esac
(cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j"$(nproc)")
if [ "${1:-}" = --bench ]; then
  bash bench/smoke.sh "$dir"
fi
