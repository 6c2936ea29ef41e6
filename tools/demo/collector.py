#!/usr/bin/env python3
"""The local demo's analytics collector: accepts the installer's hits on 127.0.0.1 and logs each one.

Every request is answered with 200 and an empty body. Each hit becomes one line of the log file: the
method, the path and the decoded form fields of its body (or query), as "key=value" pairs separated by
blanks. The port is written to --port-file once the server listens (0 picks a free port).

Standard library only.
"""

import argparse
import http.server
import os
import sys
import urllib.parse


def hit_line(method, path, body):
    parsed = urllib.parse.urlsplit(path)
    text = body if body else parsed.query
    fields = urllib.parse.parse_qsl(text, keep_blank_values=True)
    pairs = " ".join("%s=%s" % (key, value) for key, value in fields)
    return "%s %s %s" % (method, parsed.path, pairs)


def make_handler(log_path):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def answer(self, method):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""
            line = hit_line(method, self.path, body)
            with open(log_path, "a", encoding="utf-8") as log:
                log.write(line + "\n")
            print("analytics hit: " + line, flush=True)
            self.send_response(200)
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            self.answer("GET")

        def do_POST(self):
            self.answer("POST")

        def log_message(self, *args):
            pass

    return Handler


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--port-file", required=True, help="file to write the port into once listening")
    p.add_argument("--log", required=True, help="file to append one line per hit to")
    args = p.parse_args(argv)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), make_handler(args.log))
    temporary = args.port_file + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write("%d\n" % server.server_address[1])
    os.replace(temporary, args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
