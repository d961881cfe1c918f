#!/usr/bin/env bash
# tools/check_layers.sh on two small trees: one whose folders depend one way (passes and prints
# the graph), one with a cycle of three folders closed by a .in file (fails and names it).
set -u
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# put FILE LINE...: writes the lines into the file below the fixture tree.
put() {
    local file=$1
    shift
    mkdir -p "$(dirname "$file")"
    printf '%s\n' "$@" >"$file"
}

# expect NAME WANTED_EXIT WANTED_OUTPUT: runs the check on $work/NAME.
expect() {
    local output code
    output=$(bash tools/check_layers.sh "$work/$1" 2>&1)
    code=$?
    if [ "$code" -ne "$2" ] || [ "$output" != "$3" ]; then
        failures=$((failures + 1))
        printf 'FAIL %s: exit %s (wanted %s); output:\n%s\nwanted:\n%s\n' "$1" "$code" "$2" "$output" "$3"
    else
        echo "ok   $1"
    fi
}

# One way down. Includes of the folder itself, of libraries and of non-product folders do not
# count; neither does a commented-out include, nor anything under tests/.
put "$work/acyclic/screen/screen.h" '#include <vector>' '#include "screen/cp437.h"'
put "$work/acyclic/draw/line.cpp" '#include "draw/draw.h"' '  #  include "screen/screen.h"' \
    '// #include "runtime/runtime.h"'
put "$work/acyclic/runtime/runtime.h" '#include "draw/draw.h"' '#include "screen/screen.h"' \
    '#include "gtest/gtest.h"'
put "$work/acyclic/main.cpp" '#include "runtime/runtime.h"'
put "$work/acyclic/tests/page_test.cpp" '#include "main.cpp"' '#include "screen/screen.h"'
expect acyclic 0 'screen -> (nothing)
draw -> screen
runtime -> screen draw
main -> runtime'

# screen -> runtime -> present -> screen, the last arrow only in a generated-file template.
put "$work/cycle/screen/page.cpp" '#include "runtime/runtime.h"'
put "$work/cycle/runtime/runtime.h" '#include "screen/screen.h"' '#include "present/present.h"'
put "$work/cycle/present/frame.cpp" '#include "present/present.h"'
put "$work/cycle/present/version.h.in" '' '#include "screen/screen.h"'
expect cycle 1 'screen -> runtime
present -> screen
runtime -> screen present
cycle: screen -> runtime -> screen
    screen -> runtime: screen/page.cpp:1
    runtime -> screen: runtime/runtime.h:1
cycle: screen -> runtime -> present -> screen
    screen -> runtime: screen/page.cpp:1
    runtime -> present: runtime/runtime.h:2
    present -> screen: present/version.h.in:2
check_layers: 2 cycle(s) between folders; each folder must include only from below it'

[ "$failures" -eq 0 ]
