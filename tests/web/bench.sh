#!/usr/bin/env bash
# The browser benchmark of `make bench` (nothing asserted): in one run, the animation's speed in
# headless Chromium and on the native hosted runtime over the same stretches (forwards from 18
# March 2026 13:00 GMT, from each stop FROM to the next: the five stretches of about 7,000 steps
# without a stop among the first 41 stops),
# the time from the page's load to the introduction on the canvas, and the size of what the
# browser loads.
#
#   tests/web/bench.sh SITE CLI READER NATIVE_STRETCH
set -euo pipefail
site=$(realpath "$1") cli=$(realpath "$2") reader=$(realpath "$3") native=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
epoch=(2026 3 18 13:00)
froms=(8 16 25 33 40)

work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# The steps of the stretches: the step numbers of each stop FROM and the next, summed (stop N is
# line N + 1 of the CSV).
steps=$("$cli" eclipses --from "2026-03-18 13:00" --count 41 --format csv |
    awk -F, -v froms="${froms[*]}" 'BEGIN { n = split(froms, f, " "); for (i = 1; i <= n; ++i) t[f[i] + 1] = 1 }
        NR > 1 && t[NR - 1] { sum += $1 - prev } { prev = $1 } END { print sum }')

python3 "$here/../../tools/serve_web.py" "$site" 0 >"$work/server.out" &
server=$!
for _ in $(seq 100); do grep -q '^serving ' "$work/server.out" && break; sleep 0.1; done
url=$(sed -n 's/^serving //p' "$work/server.out")
[ -n "$url" ] || { echo "bench: the server did not start" >&2; exit 1; }

browser=$(cd "$here" && node bench.mjs "$url" "$reader" "$work" "${epoch[@]}" "${froms[@]}")
native_ms=$("$native" "${epoch[@]}" "${froms[@]}")
web_ms=$(sed -n 's/.*stretch_ms=\([0-9.]*\).*/\1/p' <<<"$browser")
intro_ms=$(sed -n 's/.*introduction_ms=\([0-9]*\).*/\1/p' <<<"$browser")
awk -v s="$steps" -v w="$web_ms" -v n="$native_ms" 'BEGIN {
    printf "web_animation steps_per_s=%.0f native_steps_per_s=%.0f ratio=%.2f\n", s / (w / 1000), s / (n / 1000), n / w }'
echo "web_load introduction_ms=$intro_ms"
wasm=$(stat -c %s "$site/app.wasm")
js=$(($(stat -c %s "$site/app.js") + $(stat -c %s "$site/app.worker.js")))
echo "web_size wasm_bytes=$wasm js_bytes=$js total_bytes=$((wasm + js))"
