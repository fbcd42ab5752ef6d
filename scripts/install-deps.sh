#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Runs as root, or through sudo when it is available.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
PACKAGES=(
  cmake ninja-build g++ pkg-config git
  libsqlite3-dev sqlite3 zlib1g-dev libssl-dev openssl libplist-dev libplist++-dev libplist-utils
  libcli11-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format ccache
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-svg-dev qt6-image-formats-plugins
  qt6-webengine-dev
  libgl-dev libxkbcommon-dev libheif-dev libheif-examples
  xvfb xauth imagemagick poppler-utils python3 python3-html5lib tzdata chromium mplayer
  fonts-wqy-microhei fonts-noto-color-emoji
  dpkg-dev file lintian desktop-file-utils appstream man-db
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
