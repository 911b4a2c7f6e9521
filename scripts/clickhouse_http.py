"""A ClickHouse server's HTTP interface, as the studio's scripts use it.

Server(url) takes any address of the server (the game's --analytics-url will do); only its
scheme, host, port and user are used. With readonly=True the server refuses anything but
reading, whatever the user may do.
"""
import base64
import json
import sys
import urllib.error
import urllib.parse
import urllib.request


class Server:
    def __init__(self, url, name, readonly=False):
        self.name = name  # the script's, for its error lines
        parts = urllib.parse.urlsplit(url)
        if parts.scheme not in ("http", "https") or not parts.hostname:
            sys.exit(f"{name}: --url must be an http(s) address")
        host = parts.hostname if ":" not in parts.hostname else f"[{parts.hostname}]"
        port = f":{parts.port}" if parts.port else ""
        self.base = f"{parts.scheme}://{host}{port}/" + ("?readonly=1" if readonly else "")
        self.auth = None
        if parts.username:
            pair = (f"{urllib.parse.unquote(parts.username)}:"
                    f"{urllib.parse.unquote(parts.password or '')}")
            self.auth = "Basic " + base64.b64encode(pair.encode()).decode()

    def run(self, sql):
        """The answer's text; a refusal or no answer ends the script with one line."""
        req = urllib.request.Request(self.base, data=sql.encode(), method="POST")
        if self.auth:
            req.add_header("Authorization", self.auth)
        try:
            with urllib.request.urlopen(req, timeout=600) as answer:
                return answer.read().decode()
        except urllib.error.HTTPError as e:
            sys.exit(f"{self.name}: the server refused\n  {sql.strip()[:600]}\n"
                     f"  {e.read().decode(errors='replace').strip()[:500]}")
        except OSError as e:
            sys.exit(f"{self.name}: no answer from {self.base}: {e}")

    def rows(self, sql):
        return json.loads(self.run(sql + " FORMAT JSON"))["data"]
