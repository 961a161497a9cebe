#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the web page of Tumblox in build-web/ (index.html, page.js, touch.js,
# tumblox.js, tumblox.wasm, sw.js, manifest.webmanifest, the icons, and a gzip
# copy of each that compresses) and serves it on http://127.0.0.1:PORT until Ctrl+C.
#   ./web.sh [PORT]      (default 8000)
set -e
cd "$(dirname "$0")"
port=${1:-8000}
case $port in
'' | *[!0-9]*) echo "usage: ./web.sh [PORT], a number from 1 to 65535" >&2; exit 2 ;;
esac
[ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "usage: ./web.sh [PORT], a number from 1 to 65535" >&2; exit 2; }
. tools/deps.sh
need_packages $web_packages
build_web_tree
echo "Tumblox: open http://127.0.0.1:$port/ in a browser (Ctrl+C stops the server)"
exec python3 tools/serve.py build-web "$port"
