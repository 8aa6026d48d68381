#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Tarvex needs.
# Safe to run again: packages already present are left as they are.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev qt6-tools-dev libqt6opengl6-dev
  libxcb1-dev
  libsqlite3-dev sqlite3 libsqlitecpp-dev
  nlohmann-json3-dev libsimpleini-dev
  libxlsxwriter-dev libquazip1-qt6-dev libfreexl-dev zlib1g-dev
  libsodium-dev libzint-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev clang lld
  fonts-wqy-microhei fonts-crosextra-carlito fonts-liberation2 qt6-translations-l10n
  xvfb xauth imagemagick libxtst6
  poppler-utils zbar-tools
  libcups2-dev cups-daemon cups-client
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
