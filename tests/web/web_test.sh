#!/usr/bin/env bash
# The web stage of `make test`: serves the browser build's folder BUILD_WEB (its site/ and
# test-site/) on 127.0.0.1, a free port, with the isolation headers, and runs web_test.mjs
# against it in headless Chromium. ULM_WEB_SCREENSHOT=FILE also writes the
# page at the dial there (docs/web-dial.png in the README).
#
#   tests/web/web_test.sh BUILD_WEB CLI READER
set -uo pipefail
build_web=$1 cli=$(realpath "$2") reader=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
server="" plain=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    [ -n "$plain" ] && kill "$plain" 2>/dev/null
    if [ "${passed:-0}" = 1 ]; then rm -rf "$work"; else echo "web test: grabs and pictures kept in $work"; fi
}
trap cleanup EXIT

python3 "$here/../../tools/serve_web.py" "$build_web" 0 >"$work/server.out" 2>&1 &
server=$!
for _ in $(seq 300); do grep -q '^serving ' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^serving //p' "$work/server.out")
[ -n "$url" ] || { echo "web test: the server did not start: $(cat "$work/server.out")"; exit 1; }

# The same folder without the isolation headers, as a server that does not know them serves it.
python3 -m http.server --bind 127.0.0.1 --directory "$build_web" 0 >"$work/plain.out" 2>&1 &
plain=$!
for _ in $(seq 300); do grep -q ' port [0-9]' "$work/plain.out" && break; sleep 0.1; done
plain_port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/plain.out" | head -n 1)
[ -n "$plain_port" ] || { echo "web test: the plain server did not start: $(cat "$work/plain.out")"; exit 1; }
export ULM_WEB_PLAIN_URL="http://127.0.0.1:$plain_port/"

shot=${ULM_WEB_SCREENSHOT:+$(realpath -m "$ULM_WEB_SCREENSHOT")}
(cd "$here" && node web_test.mjs "$url" "$cli" "$reader" "$work" $shot) && passed=1
[ "${passed:-0}" = 1 ]
