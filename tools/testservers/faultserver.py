#!/usr/bin/env python3
"""A small HTTP server for tests, able to misbehave on demand.

It listens on 127.0.0.1, prints "PORT <n>" on standard output once it accepts connections, and writes one
line per request to its request log. Each request's behaviour comes from its path (the query is ignored):

    /status/<code>[/...]        answer with that status and a short text body
    /close[/...]                read the request, then close the connection without any reply
    /reset[/...]                read the request, then reset the connection (no reply, no orderly close)
    /reset-after/<n>/<rest>     <rest>'s answer while the server has received at most n requests (every
                                request counts, from 1), then as /reset
    /bytes/<n>[/...]            n bytes of the fixed test pattern (byte i is (i * 31 + 7) % 251)
    /redirect/<n>/<rest>        302 to /redirect/<n-1>/<rest>; at 0 goes on with /<rest>
    /loop[/...]                 302 to the very same path, for ever
    /redirect-to/<scheme>/<authority>/<rest>
                                302 to <scheme>://<authority>/<rest>; the authority "-" is this server
                                (nothing at all for the "file" scheme)
    /corrupt/<rest>             <rest>'s answer with its middle byte inverted
    /truncate/<n>/<rest>        <rest>'s answer announcing its full length, cut after n bytes, then closed
    /nolength/<rest>            <rest>'s answer without Content-Length, ended by closing the connection
    /stall/<seconds>/<rest>     <rest>'s headers, a pause (cut short when the client goes away), then its body
    /drip/<ms>/<rest>           <rest>'s headers, then its body one byte every <ms> milliseconds
    anything else               the file of that (percent-decoded) path under --root, else 404

Modifiers chain: "/redirect/2/stall/1.5/corrupt/bytes/1000" is valid.

A rules file (--rules) can replace a path's behaviour by one or more other paths, one rule a line:

    <request path> <path for hit 1> [<path for hit 2> ...]

The n-th request for the path is answered as its n-th replacement; the last one repeats. Rewritten paths are
not looked up in the rules again. The file is read again whenever it changes; hit counts are kept.

Request log, one line per request, written and flushed before the answer starts, tab-separated:

    <connection number> <method> <request target> <User-Agent> <Content-Type> <body>

Each field escapes "\\", tab, newline and carriage return as \\\\, \\t, \\n, \\r and every other byte outside
0x20-0x7e as \\xHH. A missing header is an empty field.
"""

import argparse
import http.server
import itertools
import os
import select
import socket
import socketserver
import struct
import sys
import threading
import time
import urllib.parse

PATTERN_PERIOD = 251
PATTERN = bytes((i * 31 + 7) % PATTERN_PERIOD for i in range(PATTERN_PERIOD))


def pattern_bytes(count):
    repeats = count // PATTERN_PERIOD + 1
    return (PATTERN * repeats)[:count]


def escape_field(raw):
    out = []
    for byte in raw:
        if byte == 0x5C:
            out.append("\\\\")
        elif byte == 0x09:
            out.append("\\t")
        elif byte == 0x0A:
            out.append("\\n")
        elif byte == 0x0D:
            out.append("\\r")
        elif 0x20 <= byte <= 0x7E:
            out.append(chr(byte))
        else:
            out.append("\\x%02x" % byte)
    return "".join(out)


class Reply:
    """What one request is answered with, built up by the path's modifiers."""

    def __init__(self):
        self.status = 200
        self.headers = []
        self.body = b""
        self.content_type = "application/octet-stream"
        self.close_silently = False
        self.reset = False
        self.corrupt = False
        self.truncate_at = None
        self.no_length = False
        self.stall_seconds = 0.0
        self.drip_ms = 0


class Rules:
    """The rules file, re-read when it changes, and the hit count of every path it names."""

    def __init__(self, path):
        self.path = path
        self.lock = threading.Lock()
        self.stamp = None
        self.table = {}
        self.hits = {}

    def rewrite(self, request_path):
        if not self.path:
            return request_path
        with self.lock:
            self._reload()
            replacements = self.table.get(request_path)
            if not replacements:
                return request_path
            hit = self.hits.get(request_path, 0)
            self.hits[request_path] = hit + 1
            return replacements[min(hit, len(replacements) - 1)]

    def _reload(self):
        try:
            info = os.stat(self.path)
        except OSError:
            self.table = {}
            self.stamp = None
            return
        stamp = (info.st_mtime_ns, info.st_size, info.st_ino)
        if stamp == self.stamp:
            return
        table = {}
        with open(self.path, "r", encoding="utf-8") as rules_file:
            for line in rules_file:
                words = line.split()
                if len(words) >= 2 and not words[0].startswith("#"):
                    table[words[0]] = words[1:]
        self.table = table
        self.stamp = stamp


class FaultServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    # A client may open dozens of connections at once; the default backlog of 5 would drop some of them
    # for a second.
    request_queue_size = 128

    def __init__(self, port, root, rules, log_path):
        self.root = os.path.realpath(root) if root else None
        self.rules = Rules(rules)
        self.log_file = open(log_path, "a", encoding="ascii") if log_path else None
        self.log_lock = threading.Lock()
        self.connection_numbers = itertools.count(1)
        self.request_numbers = itertools.count(1)
        super().__init__(("127.0.0.1", port), Handler)

    def server_bind(self):
        # The base class would look the host name up, which can stall without a resolver.
        socketserver.TCPServer.server_bind(self)
        self.server_name = "127.0.0.1"
        self.server_port = self.server_address[1]

    def log_request_line(self, fields):
        if self.log_file is None:
            return
        line = "\t".join(escape_field(field) for field in fields)
        with self.log_lock:
            self.log_file.write(line + "\n")
            self.log_file.flush()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "faultserver/1"

    def setup(self):
        super().setup()
        self.connection_number = next(self.server.connection_numbers)

    def do_GET(self):
        self.handle_any(send_body=True)

    def do_POST(self):
        self.handle_any(send_body=True)

    def do_PUT(self):
        self.handle_any(send_body=True)

    def do_HEAD(self):
        self.handle_any(send_body=False)

    def handle_any(self, send_body):
        self.request_number = next(self.server.request_numbers)
        body = self.read_request_body()
        self.server.log_request_line(
            [
                str(self.connection_number).encode("ascii"),
                self.command.encode("latin-1"),
                self.path.encode("latin-1"),
                self.headers.get("User-Agent", "").encode("latin-1"),
                self.headers.get("Content-Type", "").encode("latin-1"),
                body,
            ]
        )
        path = urllib.parse.urlsplit(self.path).path
        reply = Reply()
        try:
            self.build(self.server.rules.rewrite(path), reply)
        except ValueError:
            reply = Reply()
            self.build_status(400, reply)
        self.send(reply, send_body)

    def read_request_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            return self.read_chunked_body()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def read_chunked_body(self):
        chunks = []
        while True:
            size = int(self.rfile.readline().split(b";")[0].strip() or b"0", 16)
            if size == 0:
                while self.rfile.readline() not in (b"\r\n", b"\n", b""):
                    pass
                return b"".join(chunks)
            chunks.append(self.rfile.read(size))
            self.rfile.readline()

    def build(self, path, reply):
        parts = path.split("/")[1:]
        while parts:
            head = parts[0]
            if head == "status" and len(parts) >= 2:
                return self.build_status(int(parts[1]), reply)
            if head == "close":
                reply.close_silently = True
                return None
            if head == "reset":
                reply.reset = True
                return None
            if head == "reset-after" and len(parts) >= 2:
                if self.request_number > int(parts[1]):
                    reply.reset = True
                    return None
                parts = parts[2:]
                continue
            if head == "bytes" and len(parts) >= 2:
                reply.body = pattern_bytes(int(parts[1]))
                return None
            if head == "loop":
                return self.build_redirect(path, reply)
            if head == "redirect" and len(parts) >= 3:
                remaining = int(parts[1])
                if remaining > 0:
                    return self.build_redirect("/redirect/%d/%s" % (remaining - 1, "/".join(parts[2:])), reply)
                parts = parts[2:]
                continue
            if head == "redirect-to" and len(parts) >= 3:
                return self.build_redirect(self.foreign_location(parts[1], parts[2], parts[3:]), reply)
            if head == "corrupt":
                reply.corrupt = True
                parts = parts[1:]
                continue
            if head == "nolength":
                reply.no_length = True
                parts = parts[1:]
                continue
            if head == "truncate" and len(parts) >= 2:
                reply.truncate_at = int(parts[1])
                parts = parts[2:]
                continue
            if head == "stall" and len(parts) >= 2:
                reply.stall_seconds = float(parts[1])
                parts = parts[2:]
                continue
            if head == "drip" and len(parts) >= 2:
                reply.drip_ms = int(parts[1])
                parts = parts[2:]
                continue
            break
        return self.build_file("/".join(parts), reply)

    def build_status(self, code, reply):
        reply.status = code
        reply.content_type = "text/plain"
        reply.body = ("%d %s\n" % (code, self.responses.get(code, ("",))[0])).encode("ascii")

    def build_redirect(self, location, reply):
        reply.status = 302
        reply.headers.append(("Location", location))
        reply.content_type = "text/plain"
        reply.body = b"moved\n"

    def foreign_location(self, scheme, authority, rest):
        if authority == "-":
            authority = "" if scheme == "file" else "127.0.0.1:%d" % self.server.server_port
        return "%s://%s/%s" % (scheme, authority, "/".join(rest))

    def build_file(self, relative, reply):
        target = self.file_under_root(urllib.parse.unquote(relative))
        if target is None:
            return self.build_status(404, reply)
        with open(target, "rb") as payload:
            reply.body = payload.read()
        return None

    def file_under_root(self, relative):
        if self.server.root is None or not relative:
            return None
        target = os.path.realpath(os.path.join(self.server.root, relative))
        if not target.startswith(self.server.root + os.sep) or not os.path.isfile(target):
            return None
        return target

    def send(self, reply, send_body):
        if reply.close_silently:
            self.close_connection = True
            return
        if reply.reset:
            # Closing with a zero linger time sends a reset instead of the orderly end of the stream.
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
            return
        body = bytearray(reply.body)
        if reply.corrupt and body:
            body[len(body) // 2] ^= 0xFF
        self.send_response(reply.status)
        for name, value in reply.headers:
            self.send_header(name, value)
        self.send_header("Content-Type", reply.content_type)
        if reply.no_length:
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.flush()
        if not send_body:
            return
        if reply.truncate_at is not None and reply.truncate_at < len(body):
            body = body[: reply.truncate_at]
            self.close_connection = True
        if reply.stall_seconds > 0 and not self.wait_unless_client_leaves(reply.stall_seconds):
            self.close_connection = True
            return
        self.send_body(bytes(body), reply.drip_ms)

    def wait_unless_client_leaves(self, seconds):
        """Sleeps for the given time; false as soon as the client closes its end."""
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return True
            readable, _, _ = select.select([self.connection], [], [], left)
            if readable:
                try:
                    if not self.connection.recv(1, socket.MSG_PEEK):
                        return False
                except OSError:
                    return False
                # The client sent its next request early; it waits its turn.
                time.sleep(left)
                return True

    def send_body(self, body, drip_ms):
        try:
            if drip_ms <= 0:
                self.wfile.write(body)
            else:
                for index in range(len(body)):
                    time.sleep(drip_ms / 1000.0)
                    self.wfile.write(body[index : index + 1])
                    self.wfile.flush()
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def log_message(self, format, *args):
        sys.stderr.write("%s [%d] %s\n" % (self.log_date_time_string(), self.connection_number, format % args))


def main():
    parser = argparse.ArgumentParser(description="HTTP test server that misbehaves on demand")
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 picks a free one")
    parser.add_argument("--root", default="", help="folder whose files are served")
    parser.add_argument("--rules", default="", help="rules file that replaces the behaviour of paths")
    parser.add_argument("--log", default="", help="request log, appended to")
    args = parser.parse_args()

    server = FaultServer(args.port, args.root, args.rules, args.log)
    print("PORT %d" % server.server_port, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
