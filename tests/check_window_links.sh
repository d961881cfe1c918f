#!/usr/bin/env bash
# Only the window layer brings the window system: the clock program needs each of libGL, libGLU,
# libglut, libGLEW and libX11 (as ldd lists what it needs at run time), every headless program
# (the command-line tool, the tests and benchmarks without a window) none of them.
#
#   check_window_links.sh WINDOW_PROGRAM HEADLESS_PROGRAM...
set -uo pipefail

libraries=(libGL libGLU libglut libGLEW libX11)
failures=0

# The window system's libraries among what ldd lists for a program, one name a line.
window_libraries() {
    local names
    names=$(ldd "$1" | awk '{print $1}') || { echo "ldd failed on $1" >&2; return 1; }
    for library in "${libraries[@]}"; do
        grep -E "^$library\.so(\.|$)" <<<"$names"
    done
    return 0
}

windowed=$1
shift
found=$(window_libraries "$windowed") || exit 1
for library in "${libraries[@]}"; do
    if ! grep -qE "^$library\.so" <<<"$found"; then
        echo "FAIL $(basename "$windowed") does not need $library"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ] && echo "ok   $(basename "$windowed"): $(tr '\n' ' ' <<<"$found")"

for program in "$@"; do
    found=$(window_libraries "$program") || exit 1
    if [ -n "$found" ]; then
        echo "FAIL $(basename "$program") needs the window system: $(tr '\n' ' ' <<<"$found")"
        failures=$((failures + 1))
    else
        echo "ok   $(basename "$program"): no window system"
    fi
done
[ "$failures" -eq 0 ]
