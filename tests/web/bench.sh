#!/usr/bin/env bash
# The browser benchmark of `make bench` (nothing asserted): in one run, the animation's speed in
# headless Chromium and on the native hosted runtime over the same stretch (forwards from 18 March
# 2026 13:00 GMT, from stop 8 to stop 9: the longest stretch without a stop among the first ones),
# the time from the page's load to the introduction on the canvas, and the size of what the
# browser loads.
#
#   tests/web/bench.sh SITE CLI READER NATIVE_STRETCH
set -euo pipefail
site=$(realpath "$1") cli=$(realpath "$2") reader=$(realpath "$3") native=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
epoch=(2026 3 18 13:00)
from=8

work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The steps of the stretch: the step numbers of stops FROM and FROM + 1.
steps=$("$cli" eclipses --from "2026-03-18 13:00" --count $((from + 1)) --format csv |
    awk -F, -v a=$((from + 1)) -v b=$((from + 2)) 'NR == a { s = $1 } NR == b { print $1 - s }')

python3 "$here/../../tools/serve_web.py" "$site" 0 >"$work/server.out" &
server=$!
for _ in $(seq 100); do grep -q '^serving ' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^serving //p' "$work/server.out")
[ -n "$url" ] || { echo "bench: the server did not start" >&2; exit 1; }

browser=$(cd "$here" && node bench.mjs "$url" "$reader" "$work" "${epoch[@]}" "$from")
native_ms=$("$native" "${epoch[@]}" "$from")
web_ms=$(sed -n 's/.*stretch_ms=\([0-9.]*\).*/\1/p' <<<"$browser")
intro_ms=$(sed -n 's/.*introduction_ms=\([0-9]*\).*/\1/p' <<<"$browser")
awk -v s="$steps" -v w="$web_ms" -v n="$native_ms" 'BEGIN {
    printf "web_animation steps_per_s=%.0f native_steps_per_s=%.0f ratio=%.2f\n", s / (w / 1000), s / (n / 1000), n / w }'
echo "web_load introduction_ms=$intro_ms"
wasm=$(stat -c %s "$site/app.wasm")
js=$(($(stat -c %s "$site/app.js") + $(stat -c %s "$site/app.worker.js")))
echo "web_size wasm_bytes=$wasm js_bytes=$js total_bytes=$((wasm + js))"
