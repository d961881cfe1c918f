#!/usr/bin/env bash
# Figures of the start-up (not a test; nothing is asserted): the processor time the real
# ulmclock has used when its introduction is on show, over a few launches under a private Xvfb.
# Read from /proc/PID/task/*/schedstat (nanoseconds on a processor, summed over the threads):
# the tick-sampled utime of /proc/PID/stat misses most of it on a virtual machine. The start waits for the next whole wall-clock second, which is where
# a busy wait would show.
#
#   measure_startup.sh ULMCLOCK TOOL READER [LAUNCHES]
set -uo pipefail

CASE=measure-startup
PROGRAM=$1
TOOL=$2
READER=$3
LAUNCHES=${4:-10}
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/clock_lib.sh"

start_xvfb
samples=()
for i in $(seq 1 "$LAUNCHES"); do
    # A launch at a random point of the second, so that the waits for its end vary.
    sleep "$(printf '0.%03d' $((RANDOM % 1000)))"
    "$PROGRAM" >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    wait_until 30 find_window || fail "no window titled Untitled"
    # The last line of the introduction: its prompt with the input cursor.
    wait_until 30 row_has 29 "Tiper la touche *Enter*" 2>/dev/null || fail "no introduction"
    samples+=("$(cat /proc/"$PROGRAM_PID"/task/*/schedstat | awk '{ s += $1 } END { print s }')")
    kill "$PROGRAM_PID"
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=""
done
printf '%s\n' "${samples[@]}" | sort -n | awk '
    { v[NR] = $1 / 1e6; s += v[NR] }
    END { printf "CPU time until the introduction over %d launches: min %.0f, median %.0f, mean %.0f, max %.0f ms\n", NR, v[1], v[int((NR + 1) / 2)], s / NR, v[NR] }'
PASSED=1
