#!/usr/bin/env bash
# Configures and builds into build/, or into $ZARVEL_BUILD_DIR when set (extra arguments
# go to cmake's configure step).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${ZARVEL_BUILD_DIR:-build}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)"
