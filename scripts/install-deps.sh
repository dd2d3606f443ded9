#!/usr/bin/env bash
# Installs everything the build, the tests and the benchmarks need on Debian 12.
# Idempotent: packages already present are not touched; runs as root or through sudo.
set -euo pipefail

PACKAGES=(
  # toolchain; clang and its runtimes for the sanitizer build and the fuzz targets
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # Qt 6: widgets, printing, the offscreen and xcb platforms
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6printsupport6 libgl-dev
  # the image formats beyond PNG and JPEG that `vxg render` writes (WebP)
  qt6-image-formats-plugins
  # Qt's own dialog texts in Spanish
  qt6-translations-l10n
  # libraries
  libbz2-dev bzip2 libssl-dev libexpat1-dev libqrencode-dev libzip-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool zbar-tools lua5.4 poppler-utils
  cups-client bsdutils
  # desktop integration: the MIME and desktop-entry databases and their checkers
  shared-mime-info desktop-file-utils xdg-utils
  # a private print scheduler for the printing tests, and the library they point at it
  cups-daemon libcups2-dev
  # metric-compatible faces for the fonts documents name (Arial, Times New Roman,
  # Courier New), plus faces with the Symbol glyphs
  fonts-liberation fonts-liberation2 fonts-dejavu-core fontconfig
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
