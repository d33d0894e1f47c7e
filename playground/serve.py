#!/usr/bin/env python3
"""Serves the built playground on 127.0.0.1 at a free port (or PORT) until Ctrl-C."""
import functools
import http.server
import os
import signal
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def log_message(self, format, *args):
        if os.environ.get("PLAYGROUND_LOG"):
            super().log_message(format, *args)


class Server(http.server.ThreadingHTTPServer):
    # A browser may hold a connection open: stopping must not wait for it.
    daemon_threads = True
    block_on_close = False


def main():
    # Ctrl-C stops the server also when its starter left SIGINT ignored (a background job).
    signal.signal(signal.SIGINT, signal.default_int_handler)
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    handler = functools.partial(Handler, directory=folder)
    with Server(("127.0.0.1", int(os.environ.get("PORT", "0"))), handler) as server:
        print(f"Plix playground at http://127.0.0.1:{server.server_port}/ (Ctrl-C stops)", flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            print("stopped", flush=True)


if __name__ == "__main__":
    main()
