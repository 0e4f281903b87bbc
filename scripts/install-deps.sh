#!/usr/bin/env bash
# Installs the Debian 12 packages the client, its stand-in and its tests need
# (only those that are missing), as root or through sudo.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config qtbase5-dev libqt5webkit5-dev qtmultimedia5-dev libqt5opengl5-dev
  libcpp-httplib-dev libqt5multimedia5-plugins gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-tools gstreamer1.0-libav gstreamer1.0-plugins-ugly libgl1-mesa-dri xvfb xauth
  fonts-wqy-microhei poppler-utils libvips-tools libjpeg-turbo-progs qttranslations5-l10n
  libqt5x11extras5-dev libxcb1-dev openbox curl libgumbo-dev libfuse3-dev fuse3
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages are installed."
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
