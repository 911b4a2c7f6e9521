#!/usr/bin/env python3
"""The studio's configuration server, as the remote-configuration tests need it badly behaved.

    config_server.py LOG     serves on a free port of 127.0.0.1, prints the port, logs each request

/config   the document, ETag "v1"; 304 when If-None-Match names it
/big      a 2 MiB document      /endless   a body that never ends
/error    500                   /malformed 200 with text that is no JSON
"""
import http.server
import json
import sys
import time

DOCUMENT = json.dumps({"interstitial_capping_time": 12.5, "games_for_interstitial": 3,
                       "ironsource_id": "0badc0de1", "cheat_enabled": False}).encode()
ETAG = '"v1"'


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b"", headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        with open(sys.argv[1], "a") as log:
            log.write(f"{self.path} {self.headers.get('If-None-Match', '-')}\n")
        if self.path == "/config":
            if self.headers.get("If-None-Match") == ETAG:
                self.answer(304, headers=[("ETag", ETAG)])
            else:
                self.answer(200, DOCUMENT, [("ETag", ETAG), ("Content-Type", "application/json")])
        elif self.path == "/big":
            body = json.dumps({"interstitial_capping_time": 7, "pad": "x" * (2 << 20)}).encode()
            self.answer(200, body, [("Content-Type", "application/json")])
        elif self.path == "/endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.end_headers()
            self.wfile.write(b'{"interstitial_capping_time": 7, "pad": "')
            try:
                while True:
                    self.wfile.write(b"x" * 16)
                    self.wfile.flush()
                    time.sleep(0.02)
            except OSError:
                pass
        elif self.path == "/error":
            self.answer(500, b"internal error")
        elif self.path == "/malformed":
            self.answer(200, b'{"interstitial_capping_time": 7,', [("Content-Type", "application/json")])
        else:
            self.answer(404)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that hangs up on a long answer is what the tests do on purpose


server = Server(("127.0.0.1", 0), Handler)
server.daemon_threads = True
sys.stdout.write(f"{server.server_address[1]}\n")
sys.stdout.flush()
sys.stdout.close()  # the test stops reading once it has the port
server.serve_forever()
