#!/usr/bin/env bash
# Builds Zarvel and starts it on its bundled sample sprites (they lie beside the program).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
exec ./build/zarvel
