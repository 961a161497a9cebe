#!/bin/sh
# Builds the web page of Tumblox in build-web/ (index.html, page.js, tumblox.js,
# tumblox.wasm, sw.js, manifest.webmanifest, tumblox.svg) and serves it on
# http://127.0.0.1:8000 until Ctrl+C.
set -e
cd "$(dirname "$0")"
. tools/deps.sh
need_packages $web_packages
build_web_tree
echo "Tumblox: open http://127.0.0.1:8000/ in a browser (Ctrl+C stops the server)"
exec python3 -m http.server --bind 127.0.0.1 --directory build-web 8000
