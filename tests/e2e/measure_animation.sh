#!/usr/bin/env bash
# Speed of the animation in the real window under a private Xvfb (not a test; nothing is
# asserted). The clock starts at an epoch and the animation runs forwards ('+') for SECONDS,
# Enter answering every eclipse stop. The date and time on the dial are read from window grabs:
# steps = half hours from the epoch to the time shown. The figure is the steps per second while
# the animation ran, summed over the stretches between stops.
#
#   measure_animation.sh ULMCLOCK TOOL READER [SECONDS [YEAR MONTH DAY HH:MM]]
#
# Defaults: 20 seconds from 18 March 2026 13:00 GMT.
set -uo pipefail

CASE=measure-animation
PROGRAM=$1
TOOL=$2
READER=$3
SECONDS_TO_RUN=${4:-20}
YEAR=${5:-2026}
MONTH=${6:-3}
DAY=${7:-18}
TIME=${8:-13:00}

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/clock_lib.sh"

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Seconds since 1970 of the dial's date (row 3, ' dd. m.yyyy') and time (row 4, ' hh:mm') in the
# last grab; fails while the grab shows a page half-way through a redraw.
dial_seconds() {
    local date_text time_text
    date_text=$("$READER" read "$WORK/grab.ppm" 3 1 11) || return 1
    time_text=$("$READER" read "$WORK/grab.ppm" 4 1 6) || return 1
    [[ $date_text =~ ^\ *([0-9]+)\.\ *([0-9]+)\.\ *([0-9]+)$ ]] || return 1
    local d=${BASH_REMATCH[1]} m=${BASH_REMATCH[2]} y=${BASH_REMATCH[3]}
    [[ $time_text =~ ^\ *([0-9]+):\ *([0-9]+)$ ]] || return 1
    date -u -d "$y-$m-$d ${BASH_REMATCH[1]}:${BASH_REMATCH[2]}" +%s
}

start_xvfb
start_clock
answer "" 29
answer "$YEAR" 2
answer "$MONTH" 5
answer "$DAY" 7
answer "$TIME" 9
answer "" 29
answer a 29
wait_until 30 row_has 3 "? \\xdb" || fail "no direction prompt"
xdotool type +
wait_until 30 row_has 3 "? +\\xdb" || fail "no echo of +"
epoch=$(date -u -d "$YEAR-$MONTH-$DAY $TIME" +%s)
xdotool key Return
start=$(now_ms)

# Each stretch between two eclipse stops gives the steps and the time between its first and its
# last reading while the animation ran; the sums over the stretches give the rate. The start
# and the stops (the time until a grab shows them) stay out of the figure.
total_steps=0 total_ms=0 stops=0 first_ms="" first_steps="" last_ms="" last_steps="" waiting_past=""
deadline=$((start + SECONDS_TO_RUN * 1000))
while [ "$(now_ms)" -lt "$deadline" ]; do
    sleep 0.02
    "$TOOL" grab "$WIN" "$WORK/grab.ppm" 2>/dev/null || continue
    taken=$(now_ms)
    shown=$(dial_seconds) || continue
    steps=$(((shown - epoch) / 1800))
    # After Enter at a stop, wait for a picture of a later step.
    [ -n "$waiting_past" ] && [ "$steps" -le "$waiting_past" ] && continue
    waiting_past=""
    if "$READER" cells "$WORK/grab.ppm" 29 2 "S = STOP, ENTER = weiter? " 2>/dev/null; then
        if [ -n "$first_ms" ] && [ "$last_ms" -gt "$first_ms" ]; then
            total_steps=$((total_steps + last_steps - first_steps))
            total_ms=$((total_ms + last_ms - first_ms))
        fi
        stops=$((stops + 1))
        first_ms="" waiting_past=$steps
        xdotool key Return
        continue
    fi
    [ -z "$first_ms" ] && first_ms=$taken first_steps=$steps
    last_ms=$taken last_steps=$steps
done
[ "$total_ms" -gt 0 ] || fail "no stretch between two stops was measured"
echo "from $YEAR-$MONTH-$DAY $TIME GMT for $SECONDS_TO_RUN s: $stops eclipse stops, last dial" \
    "$(date -u -d "@$((epoch + ${last_steps:-0} * 1800))" '+%Y-%m-%d %H:%M')"
awk -v s="$total_steps" -v ms="$total_ms" \
    'BEGIN { printf "animation: %d steps in %d ms of running between stops: %.0f steps per second\n", s, ms, s * 1000 / ms }'
PASSED=1
