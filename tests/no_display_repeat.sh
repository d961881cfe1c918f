#!/usr/bin/env bash
# The start without a display, many times over: every run must end with exit code 1 and without
# a word from the sanitizers. A failed start ends the process while the runtime threads have
# already started the program; a thread still working while the process's objects are
# destroyed shows up here, once in a hundred runs or so, as a sanitizer report.
#
#   no_display_repeat.sh ULMCLOCK [RUNS [PARALLEL]]     (defaults: 200 runs, 4 at a time)
#
# Use the ASan+UBSan build. Half the runs have no DISPLAY at all, half one that cannot be opened.
set -uo pipefail

PROGRAM=$1
RUNS=${2:-200}
PARALLEL=${3:-4}
WORK=$(mktemp -d /tmp/ulm-no-display.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
export UBSAN_OPTIONS=print_stacktrace=1

one_run() {
    local i=$1 display="" rc
    [ $((i % 2)) = 1 ] && display=":9999"
    DISPLAY=$display "$PROGRAM" >"$WORK/$i.log" 2>&1
    rc=$?
    if [ "$rc" != 1 ] || grep -qE 'Sanitizer|runtime error|SUMMARY' "$WORK/$i.log"; then
        echo "run $i (DISPLAY='$display'): exit code $rc"
        cat "$WORK/$i.log"
        return 1
    fi
    rm -f "$WORK/$i.log"
}

failed=0
for ((first = 1; first <= RUNS; first += PARALLEL)); do
    pids=()
    for ((i = first; i < first + PARALLEL && i <= RUNS; ++i)); do
        one_run "$i" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || failed=$((failed + 1)); done
done
if [ "$failed" != 0 ]; then
    echo "FAIL: $failed of $RUNS starts without a display went wrong"
    exit 1
fi
echo "PASS: $RUNS starts without a display, each exit code 1, no sanitizer report"
