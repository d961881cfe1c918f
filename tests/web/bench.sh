#!/usr/bin/env bash
# The browser benchmark of `make bench` (nothing asserted): in one run, the animation's speed in
# headless Chromium and on the native hosted runtime over the same stretches (forwards from 18
# March 2026 13:00 GMT, from each stop FROM to the next: the five stretches of about 7,000 steps
# without a stop among the first 41 stops),
# the time from the page's load to the introduction on the canvas and its stages, and the size of
# what the browser loads.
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

# Rounds of the native and the browser figures in turn (ULM_BENCH_ROUNDS, default 3), each side's
# best round kept: the machine's load swings within a run, and a round it slowed says nothing
# about either build. Every round's figures are printed too.
rounds=${ULM_BENCH_ROUNDS:-3}
native_all="" web_all="" intro_all="" best_native="" best_web="" best_browser=""
for _ in $(seq "$rounds"); do
    native_ms=$("$native" "${epoch[@]}" "${froms[@]}")
    browser=$(cd "$here" && node bench.mjs "$url" "$reader" "$work" "${epoch[@]}" "${froms[@]}")
    web_ms=$(sed -n 's/.*stretch_ms=\([0-9.]*\).*/\1/p' <<<"$browser")
    intro_ms=$(sed -n 's/.*introduction_ms=\([0-9]*\).*/\1/p' <<<"$browser")
    native_all+="${native_all:+,}$native_ms" web_all+="${web_all:+,}$web_ms" intro_all+="${intro_all:+,}$intro_ms"
    if [ -z "$best_native" ] || awk -v a="$native_ms" -v b="$best_native" 'BEGIN { exit !(a < b) }'; then
        best_native=$native_ms
    fi
    if [ -z "$best_web" ] || awk -v a="$web_ms" -v b="$best_web" 'BEGIN { exit !(a < b) }'; then
        best_web=$web_ms
    fi
    best_intro=$(sed -n 's/.*introduction_ms=\([0-9]*\).*/\1/p' <<<"$best_browser")
    if [ -z "$best_browser" ] || [ "$intro_ms" -lt "$best_intro" ]; then best_browser=$browser; fi
done
awk -v s="$steps" -v w="$best_web" -v n="$best_native" 'BEGIN {
    printf "web_animation steps_per_s=%.0f native_steps_per_s=%.0f ratio=%.2f\n", s / (w / 1000), s / (n / 1000), n / w }'
echo "web_animation_rounds steps=$steps web_ms=$web_all native_ms=$native_all"
# The fastest load, with the times of its stages from the start of the navigation: the page
# received, app.js and app.wasm received, the last worker's script received, the program's first
# line input begun (after the start-up's wait for the next whole second).
echo "web_load introduction_ms=$(sed -n 's/.*introduction_ms=\([0-9]*\).*/\1/p' <<<"$best_browser")" \
    "$(sed -n 's/.*stretch_ms=[0-9.]* //p' <<<"$best_browser")"
echo "web_load_rounds introduction_ms=$intro_all"
wasm=$(stat -c %s "$site/app.wasm")
js=$(($(stat -c %s "$site/app.js") + $(stat -c %s "$site/app.worker.js")))
echo "web_size wasm_bytes=$wasm js_bytes=$js total_bytes=$((wasm + js))"
