#!/usr/bin/env bash
# The folder graph of the product code and its one rule: no folder may depend on itself through
# others. Reads the `#include "folder/..."` lines of the .h, .cpp and .in files in the product
# folders (and of the top-level main.cpp, the node "main"), prints one line per folder with the
# folders it includes from, and exits 1 naming every cycle it finds, with the include line that
# makes each arrow of it. Tests, tools and build trees are not product code and are not read.
# Usage: tools/check_layers.sh [ROOT]   (ROOT: the source tree, this checkout by default)
set -euo pipefail

root=${1:-"$(dirname "$0")/.."}
[ -d "$root" ] || { echo "check_layers: no folder $root" >&2; exit 2; }
folders=(screen draw present runtime clock window web cli)
nodes=()
declare -A is_node=()
for f in "${folders[@]}"; do
    [ -d "$root/$f" ] && nodes+=("$f") && is_node[$f]=1
done
[ -f "$root/main.cpp" ] && nodes+=(main) && is_node[main]=1
[ "${#nodes[@]}" -gt 0 ] || { echo "check_layers: no product folder in $root" >&2; exit 2; }

# edge["a b"]: the first include line (file:line) by which a includes from b.
declare -A edge=()
add_edges() {
    local from=$1
    shift
    local file number text to
    while IFS=: read -r file number text; do
        to=$(sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"([A-Za-z0-9_]+)\/.*/\1/' <<<"$text")
        [ -n "${is_node[$to]:-}" ] && [ "$to" != "$from" ] || continue
        [ -n "${edge["$from $to"]:-}" ] || edge["$from $to"]="${file#"$root"/}:$number"
    done < <(grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[A-Za-z0-9_]+/' "$@" /dev/null |
        sort -t: -k1,1 -k2,2n)
}
for node in "${nodes[@]}"; do
    if [ "$node" = main ]; then
        add_edges main "$root/main.cpp"
    else
        mapfile -t files < <(find "$root/$node" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) | sort)
        [ "${#files[@]}" -eq 0 ] || add_edges "$node" "${files[@]}"
    fi
done

# The graph, each folder's targets in the order of the folder list.
declare -A targets=()
for from in "${nodes[@]}"; do
    list=()
    for to in "${nodes[@]}"; do
        [ -n "${edge["$from $to"]:-}" ] && list+=("$to")
    done
    targets[$from]="${list[*]}"
    echo "$from -> ${targets[$from]:-(nothing)}"
done

# A depth-first walk: an arrow back to a folder still on the path closes a cycle.
declare -A state=()  # unset: not seen, 1: on the path, 2: done
path=()
cycles=0
visit() {
    local node=$1 to i start
    state[$node]=1
    path+=("$node")
    for to in ${targets[$node]}; do
        if [ "${state[$to]:-}" = 1 ]; then
            for i in "${!path[@]}"; do [ "${path[$i]}" = "$to" ] && start=$i; done
            local cycle=("${path[@]:$start}" "$to")
            cycles=$((cycles + 1))
            echo "cycle: $(sed 's/ / -> /g' <<<"${cycle[*]}")"
            for ((i = 0; i + 1 < ${#cycle[@]}; ++i)); do
                echo "    ${cycle[$i]} -> ${cycle[$((i + 1))]}: ${edge["${cycle[$i]} ${cycle[$((i + 1))]}"]}"
            done
        elif [ -z "${state[$to]:-}" ]; then
            visit "$to"
        fi
    done
    unset 'path[-1]'
    state[$node]=2
}
for node in "${nodes[@]}"; do
    [ -n "${state[$node]:-}" ] || visit "$node"
done

if [ "$cycles" -gt 0 ]; then
    echo "check_layers: $cycles cycle(s) between folders; each folder must include only from below it" >&2
    exit 1
fi
