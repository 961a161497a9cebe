#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Serves the web page's folder (build-web/) on 127.0.0.1 until Ctrl+C.

    python3 tools/serve.py DIRECTORY PORT     (PORT 0: a free port, printed)

A file with a gzip copy beside it (tumblox.wasm.gz, made once by the build)
goes out as that copy with Content-Encoding: gzip to a browser that accepts
gzip, and as it is to any other; both carry the type of the file itself.
"""
import email.utils
import functools
import http.server
import os
import sys

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.webmanifest': 'application/manifest+json',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
}


def accepts_gzip(header):
    """Whether an Accept-Encoding header allows gzip (a q of 0 refuses it)."""
    for part in (header or '').split(','):
        name, *params = [p.strip() for p in part.split(';')]
        if name.lower() not in ('gzip', '*'):
            continue
        q = next((p[2:] for p in params if p.lower().startswith('q=')), '1')
        try:
            return float(q) > 0
        except ValueError:
            return False
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES}

    def end_headers(self):
        # The names stay from build to build: the browser asks each time
        # (the answer is mostly 304); the copy for offline play is the
        # service worker's.
        self.send_header('Cache-Control', 'no-cache')
        self.send_header('Vary', 'Accept-Encoding')
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path) and self.path.split('?', 1)[0].endswith('/'):
            path = os.path.join(path, 'index.html')
        packed = path + '.gz'
        if not (os.path.isfile(path) and os.path.isfile(packed) and
                accepts_gzip(self.headers.get('Accept-Encoding'))):
            return super().send_head()
        try:
            f = open(packed, 'rb')
        except OSError:
            return super().send_head()
        stat = os.fstat(f.fileno())
        if self.not_modified_since(stat.st_mtime):
            f.close()
            self.send_response(304)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(stat.st_size))
        self.send_header('Last-Modified', self.date_time_string(stat.st_mtime))
        self.end_headers()
        return f

    def not_modified_since(self, mtime):
        since = self.headers.get('If-Modified-Since')
        if not since or self.headers.get('If-None-Match'):
            return False
        try:
            when = email.utils.parsedate_to_datetime(since)
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
        return int(mtime) <= when.timestamp()


def main():
    if len(sys.argv) != 3 or not sys.argv[2].isdigit() or int(sys.argv[2]) > 65535:
        sys.exit('usage: serve.py DIRECTORY PORT (a number from 0 to 65535; 0 picks a free one)')
    directory, port = sys.argv[1], int(sys.argv[2])
    if not os.path.isdir(directory):
        sys.exit(f'serve.py: no folder {directory}')
    handler = functools.partial(Handler, directory=directory)
    with http.server.ThreadingHTTPServer(('127.0.0.1', port), handler) as server:
        print(f'Serving {directory} on http://127.0.0.1:{server.server_port}/ (port {server.server_port})', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
