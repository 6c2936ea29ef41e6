#!/usr/bin/env bash
# Builds the installer and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh
export CCACHE_DIR="${CCACHE_DIR:-/var/cache/nimbrel-ccache}"
mkdir -p "$CCACHE_DIR"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
exec build/bin/nimbrel-installer "$@"
