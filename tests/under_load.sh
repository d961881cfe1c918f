#!/usr/bin/env bash
# Runs a command several times in a row while two busy loops keep both cores loaded, to show that
# tests hold on a machine busy with other work:
#
#   tests/under_load.sh 3 sh -c 'cd build-tsan && ctest --output-on-failure -L tsan'
#
# Prints one line per run (exit code, seconds, load average) and exits non-zero if any run failed.
# The busy loops are this script's own children and end with it, however it ends.
set -u
if [ $# -lt 2 ]; then
    echo "usage: $0 RUNS COMMAND [ARGS...]" >&2
    exit 2
fi
runs=$1
shift

loops=()
run=""
stop_loops() {
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null; done
    loops=()
}
trap stop_loops EXIT
# The command runs in the background so that a signal reaches this script at once.
trap '[ -n "$run" ] && kill "$run" 2>/dev/null; exit 130' INT TERM
for _ in 1 2; do
    sh -c 'while :; do :; done' &
    loops+=($!)
done
echo "busy loops: ${loops[*]}"

results=()
failed=0
for ((i = 1; i <= runs; ++i)); do
    start=$SECONDS
    "$@" </dev/null &
    run=$!
    wait "$run"
    code=$?
    run=""
    [ "$code" -ne 0 ] && failed=$((failed + 1))
    results+=("run $i: exit code $code in $((SECONDS - start)) s, load average $(cut -d' ' -f1-3 /proc/loadavg)")
    echo "===== ${results[-1]}"
done
stop_loops
echo
printf '%s\n' "${results[@]}"
echo "$((runs - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
