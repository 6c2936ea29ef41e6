#!/usr/bin/env bash
# The servers of the local demo, all on 127.0.0.1, with everything they write inside one work folder:
#
#   demo_servers.sh start <work>        makes the demo tree and its release (tools/mkrelease), the lookup
#                                       pages, then starts nginx serving them and the analytics collector;
#                                       writes <work>/demo.env (LOOKUP_HOST, ANALYTICS_HOST, RELEASE_DIR)
#   demo_servers.sh publish <work> <n>  publishes revision n of the demo tree as the next release
#   demo_servers.sh stop <work>         stops both servers
#
# The work folder holds tree/ (the release's files), webroot/ (what nginx serves), nginx/ (its
# configuration, pid and logs), analytics.log (one line per hit) and the collector's pid and port.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_dir="$(cd "$here/../.." && pwd)"
release_dir="demo_10_local"
python="${PYTHON:-python3}"

die() {
    echo "demo_servers: $*" >&2
    exit 1
}

free_port() {
    "$python" -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

answers() { # url: whether it answers 200 within a second
    "$python" - "$1" <<'PY'
import sys, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=1) as reply:
        sys.exit(0 if reply.status == 200 else 1)
except Exception:
    sys.exit(1)
PY
}

wait_for() { # seconds command...: runs the command every 0.1 s until it succeeds
    local tries=$(($1 * 10))
    shift
    for ((i = 0; i < tries; i++)); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}

make_release() { # work port revision
    local work="$1" port="$2" revision="$3" previous=()
    if [ -f "$work/webroot/$release_dir/directory.txt.zip" ]; then
        previous=(--previous "$work/webroot/$release_dir")
    fi
    rm -rf "$work/tree"
    "$python" "$here/make_demo_tree.py" "$work/tree" --revision "$revision" >/dev/null
    "$python" "$source_dir/tools/mkrelease/mkrelease.py" "$work/tree" --webroot "$work/webroot" \
        --release-dir "$release_dir" --release "$revision" "${previous[@]}" \
        --server "127.0.0.1:$port" / "Local demo server" >/dev/null
}

lookup_pages() { # webroot
    local pages="$1/_lookup_10_" name
    mkdir -p "$pages"
    for name in installer_support_330 buy_now_330 installer_about_analytics new_demo_installer_330 \
        new_full_installer_330; do
        cat >"$pages/$name.html" <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Nimbrel local demo: $name</title></head>
<body><h1>Nimbrel local demo</h1><p>This page ($name) is served by the local demo on 127.0.0.1.</p></body></html>
HTML
    done
}

nginx_config() { # work port
    local work="$1" port="$2" user_line=""
    # A master started as root would hand its workers to "nobody", who cannot read the private work folder.
    if [ "$(id -u)" = 0 ]; then user_line="user root $(id -gn);"; fi
    sed -e "s|@USER_LINE@|$user_line|" -e "s|@PREFIX@|$work/nginx|g" -e "s|@ROOT@|$work/webroot|g" \
        -e "s|@PORT@|$port|g" -e "s|@LISTEN_TLS@||g" -e "s|@SERVER_LINES@||g" \
        "$source_dir/tools/testservers/nginx.conf.in" >"$work/nginx/nginx.conf"
}

nginx_program() {
    local candidate
    for candidate in /usr/sbin/nginx /usr/local/sbin/nginx; do
        if [ -x "$candidate" ]; then
            echo "$candidate"
            return
        fi
    done
    echo nginx
}

start_nginx() { # work port: 0 when it serves the server list, 1 otherwise
    local work="$1" port="$2"
    nginx_config "$work" "$port"
    rm -f "$work/nginx/nginx.pid"
    "$(nginx_program)" -p "$work/nginx/" -c "$work/nginx/nginx.conf" -e "$work/nginx/logs/error.log" \
        -g 'daemon off;' </dev/null >"$work/nginx/logs/output.log" 2>&1 &
    echo $! >"$work/nginx/master.pid"
    if wait_for 10 answers "http://127.0.0.1:$port/_lookup_10_/server_list_10.txt"; then
        return 0
    fi
    stop_pid "$work/nginx/master.pid"
    return 1
}

start_collector() { # work
    local work="$1"
    rm -f "$work/collector.port"
    : >>"$work/analytics.log"
    "$python" "$here/collector.py" --port-file "$work/collector.port" --log "$work/analytics.log" \
        </dev/null >"$work/collector.out" 2>&1 &
    echo $! >"$work/collector.pid"
    wait_for 10 test -s "$work/collector.port" || die "the analytics collector did not start (see $work/collector.out)"
}

ended() { # pid: gone, or a zombie that only waits for whoever reaps orphans
    local state
    state="$(cut -d' ' -f3 "/proc/$1/stat" 2>/dev/null || true)"
    [ -z "$state" ] || [ "$state" = Z ]
}

stop_pid() { # pid file
    local pid
    [ -f "$1" ] || return 0
    pid="$(cat "$1")"
    rm -f "$1"
    if kill "$pid" 2>/dev/null; then
        wait_for 5 ended "$pid" || kill -9 "$pid" 2>/dev/null || true
    fi
}

start() { # work
    local work="$1" port
    mkdir -p "$work/nginx/logs" "$work/nginx/temp" "$work/webroot"
    lookup_pages "$work/webroot"
    for _ in 1 2 3 4 5; do
        port="$(free_port)"
        make_release "$work" "$port" 1
        if start_nginx "$work" "$port"; then
            break
        fi
        port=""
    done
    [ -n "$port" ] || die "nginx did not start (see $work/nginx/logs/error.log)"
    start_collector "$work"
    cat >"$work/demo.env" <<ENV
LOOKUP_HOST=127.0.0.1:$port
ANALYTICS_HOST=127.0.0.1:$(cat "$work/collector.port")
RELEASE_DIR=$release_dir
ENV
}

publish() { # work revision
    local work="$1" revision="$2" port
    [ -f "$work/demo.env" ] || die "no demo servers in $work"
    port="$(sed -n 's/^LOOKUP_HOST=127.0.0.1://p' "$work/demo.env")"
    make_release "$work" "$port" "$revision"
}

stop() { # work
    stop_pid "$1/nginx/master.pid"
    stop_pid "$1/collector.pid"
}

folder() { # path: the work folder's absolute path; it must exist, or the servers' files would land elsewhere
    [ -d "$1" ] || die "no work folder $1"
    (cd "$1" && pwd)
}

case "${1:-}" in
start)
    [ $# -eq 2 ] || die "usage: $0 start <work folder>"
    work="$(folder "$2")"
    start "$work"
    ;;
publish)
    [ $# -eq 3 ] || die "usage: $0 publish <work folder> <revision>"
    work="$(folder "$2")"
    publish "$work" "$3"
    ;;
stop)
    [ $# -eq 2 ] || die "usage: $0 stop <work folder>"
    work="$(folder "$2")"
    stop "$work"
    ;;
*)
    die "usage: $0 start|publish|stop <work folder> [revision]"
    ;;
esac
