#!/bin/sh
# Draws the application icons from the dial: the picture of one epoch without its prompt, cut
# to the round dial and scaled to the hicolor sizes (data/icons/NxN.png).
#
#   tools/make_icons.sh ULMCLOCK_CLI MAKE_ICONS OUTDIR
#
# `make icons` runs it with the programs of the plain build and OUTDIR data/icons.
set -eu
if [ $# -ne 3 ]; then
    echo "usage: $0 ULMCLOCK_CLI MAKE_ICONS OUTDIR" >&2
    exit 2
fi
# An epoch with the three hands spread apart, so that even the small sizes show a clock.
EPOCH='2026-01-10 10:00'
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$3"
"$1" picture --at "$EPOCH" --no-prompt --out "$tmp/dial.png"
"$2" "$tmp/dial.png" "$3"
