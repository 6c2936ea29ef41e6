#!/usr/bin/env bash
# Builds the installer and runs it against a local demo release: nginx on 127.0.0.1 serves the release and
# the lookup pages, a local collector logs the analytics hits, and the installer is pointed at both. Nothing
# but 127.0.0.1 is contacted. Arguments are passed on to the installer.
set -euo pipefail
cd "$(dirname "$0")"

if [ -z "${DISPLAY:-}" ]; then
    echo "run.sh: no display (DISPLAY is not set); the installer needs an X display." >&2
    exit 1
fi

./scripts/deps.sh
if ! xdpyinfo >/dev/null 2>&1; then
    echo "run.sh: cannot open display $DISPLAY; the installer needs an X display." >&2
    exit 1
fi

export CCACHE_DIR="${CCACHE_DIR:-/var/cache/nimbrel-ccache}"
mkdir -p "$CCACHE_DIR"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# Only the installer: the demo release is made by the Python tools, and the tests are ./test.sh's business.
cmake --build build -j "$(nproc)" --target nimbrel-installer

work="$(mktemp -d "${TMPDIR:-/tmp}/nimbrel-demo-XXXXXX")"
finish() {
    tools/demo/demo_servers.sh stop "$work" || true
    if [ -s "$work/analytics.log" ]; then
        echo "Analytics hits of this run:"
        cat "$work/analytics.log"
    fi
    rm -rf "$work"
}
trap finish EXIT

tools/demo/demo_servers.sh start "$work"
# shellcheck disable=SC1091
. "$work/demo.env"
echo "Local demo release $RELEASE_DIR served at http://$LOOKUP_HOST/, analytics collected at http://$ANALYTICS_HOST/"

status=0
build/bin/nimbrel-installer "--pref:_lookup_host=$LOOKUP_HOST" "--pref:_analytics_host=$ANALYTICS_HOST" "$@" ||
    status=$?
exit "$status"
