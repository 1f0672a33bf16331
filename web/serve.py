"""Serves the browser build's published folder on this machine alone, each
file compressed as the browser accepts it (the .br or .gz copy the build left
beside it), and says where: the address on its first line.

Usage: serve.py FOLDER [PORT]  (PORT 0: any free port)
"""

import functools
import http.server
import os
import sys
import urllib.parse

# The encodings of the copies beside each file, the best first.
ENCODINGS = (("br", ".br"), ("gzip", ".gz"))

# The page asks this to learn whether a hall of fame serves it: "no content"
# says that none does, where a 404 would show as a failure in its console.
HALL_TODAY = "/api/today"


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # Every load asks whether a file changed: a new build is seen at once.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def accepted(self):
        header = self.headers.get("Accept-Encoding", "")
        return {part.split(";")[0].strip() for part in header.split(",")}

    def send_head(self):
        if urllib.parse.urlsplit(self.path).path == HALL_TODAY:
            self.send_response(http.HTTPStatus.NO_CONTENT)
            self.end_headers()
            return None
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            return super().send_head()
        for encoding, suffix in ENCODINGS:
            if encoding in self.accepted() and os.path.isfile(path + suffix):
                return self.send_copy(path, path + suffix, encoding)
        return self.send_copy(path, path, None)

    def send_copy(self, path, copy, encoding):
        stat = os.stat(copy)
        modified = self.date_time_string(int(stat.st_mtime))
        if self.headers.get("If-Modified-Since") == modified:
            self.sent = 0
            self.send_response(http.HTTPStatus.NOT_MODIFIED)
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return None
        stream = open(copy, "rb")
        self.sent = stat.st_size
        self.send_response(http.HTTPStatus.OK)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("Last-Modified", modified)
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        return stream

    def log_request(self, code="-", size="-"):
        # The bytes of the body sent, which is what the visit transferred.
        super().log_request(code, self.sent)
        self.sent = 0

    sent = 0


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that stops reading (a page left or loaded again) is no fault.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    if len(sys.argv) not in (2, 3) or not os.path.isdir(sys.argv[1]):
        sys.exit("usage: serve.py FOLDER [PORT]")
    try:
        port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
    except ValueError:
        sys.exit(f"serve.py: the port must be a number, not {sys.argv[2]!r}")
    handler = functools.partial(Handler, directory=sys.argv[1])
    try:
        server = Server(("127.0.0.1", port), handler)
    except OSError as fault:
        sys.exit(f"serve.py: cannot serve on port {port}: {fault.strerror}")
    print(f"Rockjaw in the browser: open http://127.0.0.1:{server.server_port}/ (Ctrl+C stops serving)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
