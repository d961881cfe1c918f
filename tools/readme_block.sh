#!/bin/sh
# Replaces the lines between '<!-- begin NAME -->' and '<!-- end NAME -->' in a Markdown file
# with standard input, so that `make docs` can put a command's real output into the README.
# Usage: some-command | tools/readme_block.sh README.md NAME
set -eu
file=$1
name=$2
grep -q "^<!-- begin $name -->\$" "$file" || { echo "$file: no block '$name'" >&2; exit 1; }
grep -q "^<!-- end $name -->\$" "$file" || { echo "$file: block '$name' not closed" >&2; exit 1; }
content=$(mktemp)
out=$(mktemp "$file.XXXXXX")
trap 'rm -f "$content" "$out"' EXIT
cat >"$content"
awk -v begin="<!-- begin $name -->" -v end="<!-- end $name -->" -v content="$content" '
    $0 == begin { print; while ((getline line < content) > 0) print line; skip = 1; next }
    $0 == end { skip = 0 }
    !skip { print }
' "$file" >"$out"
chmod --reference="$file" "$out"
mv "$out" "$file"
trap - EXIT
rm -f "$content"
