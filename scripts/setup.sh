#!/usr/bin/env bash
# Installs the Debian packages the build (with "test", also the tests and benchmarks; with
# "fuzz", the fuzz targets' compiler) need, when missing.
set -euo pipefail

packages=(cmake make g++ qt6-base-dev libpng-dev libimagequant-dev libstb-dev libcli11-dev libtomlplusplus-dev nlohmann-json3-dev libxxhash-dev zlib1g-dev pkgconf libgtest-dev libbenchmark-dev fonts-dejavu-core help2man)
if [ "${1:-}" = "test" ]; then
  packages+=(xvfb xdotool xclip imagemagick x11-utils python3 python3-pil desktop-file-utils appstream man-db gifsicle optipng)
  # Godot 3 loads the SpriteFrames resources in the engine-output test.
  packages+=(godot3)
  # Node and npm for the sprite-sheet test with pixi.js, unless the machine has them already.
  command -v node >/dev/null || packages+=(nodejs)
  command -v npm >/dev/null || packages+=(npm)
fi
if [ "${1:-}" = "fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The npm packages of the pixi.js and Phaser tests and of the SARIF schema test, as their
# lock files pin them, when not installed yet.
if [ "${1:-}" = "test" ]; then
  for name in pixi phaser sarif; do
    folder="$(cd "$(dirname "$0")/.." && pwd)/tests/cli/$name"
    if [ ! -f "$folder/node_modules/.package-lock.json" ] || [ "$folder/package-lock.json" -nt "$folder/node_modules/.package-lock.json" ]; then
      echo "Installing the npm packages of $folder"
      npm ci --prefix "$folder" --no-audit --no-fund
    fi
  done
fi
