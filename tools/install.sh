#!/usr/bin/env bash
# `make install` and `make uninstall`: installs a build tree into PREFIX (under DESTDIR when set)
# and records what it put there, so that uninstalling removes exactly that: the files, and the
# folders the install created, when they are empty again.
#
#   tools/install.sh install   BUILD_DIR PREFIX      (DESTDIR from the environment)
#   tools/install.sh uninstall BUILD_DIR PREFIX
#
# The record is BUILD_DIR/installed/<destination>.txt, one per DESTDIR and PREFIX: lines "f PATH"
# for each file and "d PATH" for each folder the install created. Installing again into the same
# place adds to it; uninstalling removes it.
set -euo pipefail

usage() { echo "usage: $0 install|uninstall BUILD_DIR PREFIX" >&2; exit 2; }
[ $# = 3 ] || usage
ACTION=$1
BUILD=$2
PREFIX=$3
DESTDIR=${DESTDIR:-}
case $PREFIX in /*) ;; *) echo "$0: PREFIX must be an absolute path, not '$PREFIX'" >&2; exit 2 ;; esac
# Without a trailing slash, so that "$DESTDIR$PREFIX" has no double one.
DESTDIR=${DESTDIR%/}
PREFIX=${PREFIX%/}
[ -n "$PREFIX" ] || PREFIX=/

RECORDS=$BUILD/installed
RECORD=$RECORDS/$(printf '%s' "$DESTDIR$PREFIX" | tr -c 'A-Za-z0-9._-' '_').txt

install_tree() {
    # What the install will put in place: a first install into an empty staging folder lists it,
    # so that the folders missing at the destination are known before it creates them.
    local stage
    stage=$(mktemp -d "${TMPDIR:-/tmp}/ulm-stage.XXXXXX")
    trap 'rm -rf "$stage"' RETURN
    DESTDIR=$stage cmake --install "$BUILD" --prefix "$PREFIX" >/dev/null
    local created=() dir
    while IFS= read -r dir; do
        [ -e "$DESTDIR$dir" ] || created+=("$DESTDIR$dir")
    done < <(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\.||' | sort)

    DESTDIR=$DESTDIR cmake --install "$BUILD" --prefix "$PREFIX"

    mkdir -p "$RECORDS"
    {
        [ -f "$RECORD" ] && cat "$RECORD"
        (cd "$stage" && find . -mindepth 1 ! -type d | sed "s|^\.|f $DESTDIR|")
        for dir in "${created[@]}"; do echo "d $dir"; done
    } | sort -u >"$RECORD.new"
    mv "$RECORD.new" "$RECORD"
    echo "-- Recorded in $RECORD (make uninstall removes it all)"
}

uninstall_tree() {
    if [ ! -f "$RECORD" ]; then
        echo "$0: nothing recorded as installed into $DESTDIR$PREFIX from $BUILD" >&2
        exit 1
    fi
    local kind path
    while read -r kind path; do
        [ "$kind" = f ] || continue
        if [ -f "$path" ] || [ -L "$path" ]; then
            rm -f -- "$path"
            echo "-- Removed: $path"
        fi
    done <"$RECORD"
    # The deepest folders first, each only when nothing else has been put in it.
    { grep '^d ' "$RECORD" || true; } | cut -c3- | awk '{ print gsub("/", "/"), $0 }' | sort -rn | cut -d' ' -f2- |
        while IFS= read -r path; do
            if [ -d "$path" ] && rmdir -- "$path" 2>/dev/null; then echo "-- Removed: $path/"; fi
        done
    rm -f "$RECORD"
}

case $ACTION in
    install) install_tree ;;
    uninstall) uninstall_tree ;;
    *) usage ;;
esac
