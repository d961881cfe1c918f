#!/usr/bin/env python3
"""Serves a folder on 127.0.0.1 with the headers the browser build needs for its threads.

Usage: tools/serve_web.py [FOLDER] [PORT]   (default build-web/site, port 8080; 0 picks a free
port). Prints "serving http://127.0.0.1:PORT/" once it listens, then serves until interrupted.

Threads in the page need SharedArrayBuffer, which browsers give only to a cross-origin isolated
page: Cross-Origin-Opener-Policy same-origin and Cross-Origin-Embedder-Policy require-corp. The
wasm goes out as application/wasm so that it compiles while it loads.
"""
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
    }

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) > 3:
        print("usage: serve_web.py [FOLDER] [PORT]", file=sys.stderr)
        return 2
    folder = sys.argv[1] if len(sys.argv) > 1 else "build-web/site"
    try:
        port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    except ValueError:
        print("serve_web.py: PORT must be a number", file=sys.stderr)
        return 2
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
