"""Local update feed for the updater tests.

usage: feed_server.py CERT KEY ROOT LOG

Serves ROOT over https and plain http on 127.0.0.1 (ports chosen by the
system), prints "READY <https port> <http port>" once both listen, and logs
every request to LOG as one JSON line. Besides files:
  /status/<code>        answers that status
  /redirect?to=<url>    answers 302 with Location <url>
"""

import http.server
import json
import os
import ssl
import sys
import threading
import time
import urllib.parse

cert, key, root, log_path = sys.argv[1:5]
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
        entry = {
            "scheme": scheme,
            "path": self.path,
            "headers": {},
        }
        for name, value in self.headers.items():
            name = name.lower()
            seen = entry["headers"].get(name)
            entry["headers"][name] = value if seen is None else seen + ", " + value
        with log_lock, open(log_path, "a") as log:
            log.write(json.dumps(entry) + "\n")

        url = urllib.parse.urlsplit(self.path)
        if url.path.startswith("/status/"):
            self.answer(int(url.path[len("/status/"):]), b"error page\n")
        elif url.path == "/hold":
            # A feed that does not answer until the test lets go (the file that
            # ?release= names appears) or the server ends; then it hangs up.
            release = urllib.parse.parse_qs(url.query).get("release", [""])[0]
            for _ in range(72000):
                if release and os.path.exists(release):
                    break
                time.sleep(0.05)
            self.close_connection = True
        elif url.path == "/redirect":
            target = urllib.parse.parse_qs(url.query)["to"][0]
            self.answer(302, b"", [("Location", target)])
        else:
            path = os.path.join(root, url.path.lstrip("/"))
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    self.answer(200, f.read())
            else:
                self.answer(404, b"not found\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes are what some tests are after


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


secure = Server(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
secure.socket = context.wrap_socket(secure.socket, server_side=True)
plain = Server(("127.0.0.1", 0), Handler)
serve(secure)
serve(plain)
print("READY %d %d" % (secure.server_address[1], plain.server_address[1]), flush=True)
threading.Event().wait()
