#!/usr/bin/env bash
# Builds Zarvel with its tests and runs every test (widget tests offscreen, the
# end-to-end tests under their own Xvfb). With --sanitize the build goes to build-asan/
# with AddressSanitizer and UndefinedBehaviorSanitizer, and a report fails its test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
if [ "${1:-}" = "--sanitize" ]; then
  ZARVEL_BUILD_DIR=build-asan bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON -DZARVEL_SANITIZE=ON
  cd build-asan
else
  bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON
  cd build
fi
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j"$(nproc)"
