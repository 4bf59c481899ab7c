#!/usr/bin/env bash
# Builds Zarvel with its tests and runs every test (widget tests offscreen, the
# end-to-end test under its own Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test
bash scripts/build.sh -DZARVEL_BUILD_TESTS=ON
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 300 -j"$(nproc)"
