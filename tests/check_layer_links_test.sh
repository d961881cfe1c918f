#!/usr/bin/env bash
# The link checks of cmake/Layers.cmake on two small trees built with it: one whose lower folder
# calls only what lies below it (builds), one whose lower folder calls a function of the folder
# above it (the build fails, naming the undefined reference). The upward call is made only from
# a file that nothing in the programs calls, as an unused helper would be: the program above
# links, and only the check sees it.
set -u
cd "$(dirname "$0")/.."
source=$PWD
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

# A tree of two folders, low below high, and a program on top.
tree() {
    local root=$work/$1
    mkdir -p "$root/cmake"
    cp "$source/cmake/Layers.cmake" "$source/cmake/link_check_main.cpp" "$root/cmake/"
    put "$root/CMakeLists.txt" 'cmake_minimum_required(VERSION 3.22)' 'project(layers CXX)' \
        'include(cmake/Layers.cmake)' \
        'ulm_layer(low low)' \
        'ulm_layer(high high)' \
        'target_link_libraries(high PUBLIC low)' \
        'add_executable(program main.cpp)' \
        'target_link_libraries(program PRIVATE high)' \
        'ulm_layer_checks()'
    put "$root/low/low.cpp" 'int low_value() { return 1; }'
    put "$root/high/high.cpp" 'int low_value();' 'int high_value() { return low_value() + 1; }'
    put "$root/main.cpp" 'int high_value();' 'int main() { return high_value() == 2 ? 0 : 1; }'
}

# expect NAME TARGET WANTED_EXIT WANTED_TEXT: builds TARGET in $work/NAME; the output must hold
# the text.
expect() {
    local output code
    output=$(cmake -S "$work/$1" -B "$work/$1/build" >/dev/null 2>&1 &&
        cmake --build "$work/$1/build" --target "$2" 2>&1)
    code=$?
    if { [ "$3" -eq 0 ] && [ "$code" -ne 0 ]; } || { [ "$3" -ne 0 ] && [ "$code" -eq 0 ]; } ||
        ! grep -qF -- "$4" <<<"$output"; then
        failures=$((failures + 1))
        printf 'FAIL %s %s: exit %s (wanted %s, and "%s" in the output); output:\n%s\n' \
            "$1" "$2" "$code" "$3" "$4" "$output"
    else
        echo "ok   $1 $2"
    fi
}

tree one_way
expect one_way all 0 'Linking CXX executable low_link_check'

tree upward
put "$work/upward/low/spare.cpp" 'int high_value();' 'int spare() { return high_value(); }'
expect upward program 0 'Linking CXX executable program'
expect upward all 1 'undefined reference to `high_value()'"'"

[ "$failures" -eq 0 ]
