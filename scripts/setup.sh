#!/usr/bin/env bash
# Installs the Debian packages the build (and, with "test", the tests) need, when missing.
set -euo pipefail

packages=(cmake make g++ qt6-base-dev libgif-dev libgtest-dev libbenchmark-dev fonts-dejavu-core help2man)
if [ "${1:-}" = "test" ]; then
  packages+=(xvfb xdotool imagemagick x11-utils python3-pil desktop-file-utils appstream man-db)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
