#!/usr/bin/env bash
# Builds the editor alone (no test programs) and starts it on its bundled sample sprites
# (they lie beside the program).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target zarvel -j"$(nproc)"
exec ./build/zarvel
