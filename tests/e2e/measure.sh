#!/usr/bin/env bash
# Figures of the real window under a private Xvfb (not a test; nothing is asserted):
#   - launch to the window mapped, and to the first frame equal to the program's page;
#   - key press (xdotool key, its own start-up included) to the echo in the window, 20 times;
#   - CPU time of the idle process over 10 seconds, from /proc/PID/stat.
#
#   measure.sh PROGRAM TOOL      (ulm_e2e_program and ulm_x11_tool of a build)
set -uo pipefail

CASE=measure
PROGRAM=$1
TOOL=$2
source "$(dirname "$0")/lib.sh"

start_xvfb
read -r PROGRAM_PID window_ms frame_ms < <("$TOOL" launch 30000 "$WORK/page.ppm" "$PROGRAM" "$WORK") ||
    fail "no first frame"
echo "launch to window mapped: $window_ms ms; to the first frame equal to the page: $frame_ms ms"

WIN=$(xdotool search --onlyvisible --name '^Untitled$' | head -1)
xdotool windowfocus --sync "$WIN"
samples=()
for i in $(seq 1 20); do
    # The echo row is row 12 (y 176 to 191); each key lands in the next cell.
    samples+=("$("$TOOL" key-echo "$WIN" 0 176 640 16 5000 a)") || fail "no echo"
done
printf '%s\n' "${samples[@]}" | sort -n |
    awk '{ v[NR] = $1; s += $1 } END { printf "key to echo over %d keys: min %.1f, median %.1f, mean %.1f, max %.1f ms\n", NR, v[1], v[int((NR + 1) / 2)], s / NR, v[NR] }'
# Idle CPU: utime + stime (fields 14 and 15) in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$PROGRAM_PID/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks)
sleep 10
after=$(ticks)
awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "idle CPU over 10 s: %.2f s (%.1f %% of one core)\n", t / hz, 100 * t / hz / 10 }'
PASSED=1
