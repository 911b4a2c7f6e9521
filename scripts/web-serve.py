#!/usr/bin/env python3
"""Serves build/web on 127.0.0.1 with the types and headers the page needs.

usage: web-serve.py [PORT] [FOLDER]   (PORT 0 picks a free one; the address is printed)
"""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
        ".svg": "image/svg+xml",
    }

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
