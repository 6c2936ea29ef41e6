#!/usr/bin/env bash
# Builds and runs every test: the normal build, then all tests under ASan+UBSan, then the thread,
# queue and pipeline tests (label "tsan") under ThreadSanitizer. The ASan+UBSan build is clang's, with its
# lock checks (-Wthread-safety) as errors, so that the checks cost no build of their own.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/deps.sh

jobs=$(nproc)
export CCACHE_DIR="${CCACHE_DIR:-/var/cache/nimbrel-ccache}"
mkdir -p "$CCACHE_DIR"
# A fresh clone in another folder still hits the cache: paths are taken relative to the checkout.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# Tests that open a real window need a display; start a private X server when none is given.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
    for n in $(seq 90 120); do
        if [ ! -e "/tmp/.X$n-lock" ]; then
            Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
            xvfb_pid=$!
            export DISPLAY=":$n"
            break
        fi
    done
fi

# run_build <folder> <sanitizer> <label> [<cmake options>...]
run_build() {
    local dir=$1 sanitize=$2 label=$3
    shift 3
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNIM_WERROR=ON -DNIM_SANITIZE="$sanitize" \
        "$@" >/dev/null
    if [ -n "$label" ]; then
        # Only the labelled test programs (each is named like its test) and the program itself.
        local targets
        targets=$(ctest --test-dir "$dir" -N -L "$label" | sed -n 's/^ *Test *#[0-9]*: //p')
        cmake --build "$dir" -j "$jobs" --target nimbrel-installer $targets
    else
        cmake --build "$dir" -j "$jobs"
    fi
    local args=(--test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600)
    [ -n "$label" ] && args+=(-L "$label")
    ctest "${args[@]}"
}

echo "== normal build"
run_build build "" ""
echo "== ASan+UBSan build (clang, with -Wthread-safety)"
# intercept_tls_get_addr=0: this clang's tracking of dynamic thread-local blocks reads garbage bounds for the
# GL driver's blocks under Debian's C library, and the leak checker's tracer then crashes at exit.
ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 UBSAN_OPTIONS=print_stacktrace=1 run_build build-asan address "" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNIM_THREAD_SAFETY=ON
echo "== TSan build"
TSAN_OPTIONS=halt_on_error=1 run_build build-tsan thread tsan
echo "All tests passed."
