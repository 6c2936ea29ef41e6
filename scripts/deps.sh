#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are missing.
# Runs as root without input; does nothing when everything is present.
set -euo pipefail

packages=(
    build-essential clang lld cmake ninja-build ccache pkg-config python3
    libgtest-dev
    libcurl4-openssl-dev zlib1g-dev libminizip-dev libarchive-dev libdeflate-dev
    libpng-dev libjpeg-dev libfreetype-dev libsquish-dev
    libx11-dev libgl-dev libglx-dev libgl1-mesa-dri libxrandr-dev libxext-dev libxtst-dev
    xvfb xauth xdotool x11-utils nginx openssl
    fonts-dejavu-core fonts-droid-fallback
    locales
    qhull-bin
    time unzip curl
    libgtk2.0-0 dbus python3-dbus python3-gi
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q || true
    apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
