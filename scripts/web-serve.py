#!/usr/bin/env python3
"""Serves build/web on 127.0.0.1 with the types and headers the page needs, compressed with gzip
for every browser that asks for it, as a real host serves it.

usage: web-serve.py [PORT] [FOLDER]   (PORT 0 picks a free one; the address is printed)
"""
import functools
import gzip
import io
import http.server
import os
import sys
import threading

# Files worth compressing (images and icons are small or compressed already).
COMPRESSED = {".html", ".js", ".wasm", ".data", ".json", ".webmanifest", ".svg"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

    # path -> (modification time, gzipped bytes): each file is compressed once per build.
    gzipped = {}
    lock = threading.Lock()

    def send_head(self):
        path = self.translate_path(self.path)
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if os.path.isdir(path) and self.path.split("?")[0].endswith("/"):
            path = os.path.join(path, "index.html")
        if (not accepts or not os.path.isfile(path)
                or os.path.splitext(path)[1] not in COMPRESSED):
            return super().send_head()
        mtime = os.path.getmtime(path)
        with self.lock:
            cached = self.gzipped.get(path)
        if not cached or cached[0] != mtime:
            with open(path, "rb") as f:
                cached = (mtime, gzip.compress(f.read(), compresslevel=9, mtime=0))
            with self.lock:
                self.gzipped[path] = cached
        body = cached[1]
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(int(mtime)))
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
        if os.environ.get("KELVARRO_SERVE_LOG"):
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
