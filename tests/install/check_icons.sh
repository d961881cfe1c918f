#!/usr/bin/env bash
# The committed icons are the dial: drawn again from `ulmclock-cli picture` they come out the same,
# byte for byte.
#
#   check_icons.sh ULMCLOCK_CLI MAKE_ICONS
set -uo pipefail

SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
OUT=$(mktemp -d /tmp/ulm-icons.XXXXXX)
trap 'rm -rf "$OUT"' EXIT

"$SOURCE/tools/make_icons.sh" "$1" "$2" "$OUT" || { echo "FAIL (icons): make_icons.sh"; exit 1; }
status=0
for committed in "$SOURCE"/data/icons/*.png; do
    name=$(basename "$committed")
    cmp -s "$committed" "$OUT/$name" || { echo "FAIL (icons): data/icons/$name differs from the dial"; status=1; }
done
extra=$(cd "$OUT" && ls | while read -r f; do [ -e "$SOURCE/data/icons/$f" ] || echo "$f"; done)
[ -z "$extra" ] || { echo "FAIL (icons): not committed: $extra"; status=1; }
[ $status = 0 ] && echo "PASS (icons): $(ls "$OUT" | wc -l) icons"
exit $status
