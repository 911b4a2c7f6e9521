#!/usr/bin/env python3
"""Serves build/web on 127.0.0.1 with the types and headers the page needs, compressed with gzip
for every browser that asks for it, as a real host serves it: each answer carries an ETag, and a
request that names the file's current one (If-None-Match) gets a 304 without the file.

usage: web-serve.py [PORT] [FOLDER]   (PORT 0 picks a free one; the address is printed)

With KELVARRO_SERVE_LOG=1 every answer is logged to the standard error; with
KELVARRO_SERVE_LOG=json it is one JSON line on the standard output instead (method, path,
status, and the bytes read and written on the wire), which the browser tests count.
"""
import functools
import gzip
import hashlib
import http.server
import io
import json
import os
import sys
import threading

# Files worth compressing (images and icons are small or compressed already).
COMPRESSED = {".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".svg"}
LOG = os.environ.get("KELVARRO_SERVE_LOG", "")


class Counted(io.RawIOBase):
    """A stream that counts what passes through it."""

    def __init__(self, stream):
        self.stream = stream
        self.count = 0

    def write(self, data):
        self.count += len(data)
        return self.stream.write(data)

    def flush(self):
        self.stream.flush()

    def readline(self, limit=-1):
        line = self.stream.readline(limit)
        self.count += len(line)
        return line

    def read(self, n=-1):
        data = self.stream.read(n)
        self.count += len(data)
        return data

    def close(self):
        super().close()
        self.stream.close()  # the socket closes only once its files are closed


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as browsers and hosts speak
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
        ".json": "application/json",
    }

    # path -> (modification time, digest, gzipped bytes or None, bytes): each file is read,
    # hashed and compressed once per build.
    files = {}
    lock = threading.Lock()
    output = threading.Lock()

    def setup(self):
        super().setup()
        self.rfile = Counted(self.rfile)
        self.wfile = Counted(self.wfile)

    def handle_one_request(self):
        self.rfile.count = self.wfile.count = 0
        self.status = None
        super().handle_one_request()
        if self.status is not None and LOG == "json":
            line = json.dumps({"method": self.command, "path": self.path, "status": self.status,
                               "read": self.rfile.count, "written": self.wfile.count})
            with self.output:
                sys.stdout.write(line + "\n")
                sys.stdout.flush()

    def send_response(self, code, message=None):
        self.status = code
        super().send_response(code, message)

    def described(self, path):
        mtime = os.path.getmtime(path)
        with self.lock:
            known = self.files.get(path)
        if not known or known[0] != mtime:
            with open(path, "rb") as f:
                raw = f.read()
            packed = (gzip.compress(raw, compresslevel=9, mtime=0)
                      if os.path.splitext(path)[1] in COMPRESSED else None)
            known = (mtime, hashlib.sha256(raw).hexdigest()[:32], packed, raw)
            with self.lock:
                self.files[path] = known
        return known

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?")[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        mtime, digest, packed, raw = self.described(path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        gzipped = accepts and packed is not None
        body = packed if gzipped else raw
        # Each form of the file has its own tag.
        tag = f'"{digest}{"-gz" if gzipped else ""}"'
        asked = [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        unchanged = tag in asked or "*" in asked
        self.send_response(304 if unchanged else 200)
        self.send_header("Content-Type", self.guess_type(path))
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        if packed is not None:
            self.send_header("Vary", "Accept-Encoding")
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", self.date_time_string(int(mtime)))
        if unchanged:
            self.end_headers()
            return None
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def end_headers(self):
        # Each load asks again, so a new build shows at once; the service worker keeps the
        # offline copy. Isolation headers keep the page ready for threads and timers.
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("X-Content-Type-Options", "nosniff")
        super().end_headers()

    def log_message(self, fmt, *args):
        if LOG and LOG != "json":
            super().log_message(fmt, *args)


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8080
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "build", "web")
    if not os.path.isfile(os.path.join(folder, "index.html")):
        sys.exit(f"no page in {folder}: run make web first")
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", port), functools.partial(Handler, directory=folder))
    # One write: a reader that stops once it has the address must not see the newline go
    # separately (the write after it would kill the server with a broken pipe).
    sys.stdout.write(f"Kelvarro is served at http://127.0.0.1:{server.server_address[1]}/\n")
    sys.stdout.flush()
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
