#!/usr/bin/env bash
# ulmclock-cli picture where the clock's three threads cannot all be started: one line on
# standard error, exit code 1, no picture and no temporary file left; with room for them the
# same command writes its picture.
#
#   cli_thread_limit_test.sh ULMCLOCK_CLI
#
# RLIMIT_NPROC counts every thread of the user and does not bind root: as root the tool runs as
# nobody (who has no other process here), with room for the main thread and none, one or two of
# the clock's threads. Any other user has more processes than the limit 1, which leaves room for
# none.
set -uo pipefail

CLI=$1
# The build may lie below a folder that only its owner may enter: nobody runs a copy of the tool
# from a folder of its own, and writes there.
WORK=$(mktemp -d /tmp/ulm-cli-threads.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
chmod 777 "$WORK"
cp "$CLI" "$WORK/ulmclock-cli"
chmod 755 "$WORK/ulmclock-cli"
# LeakSanitizer's check at the end needs a thread of its own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [ "$(id -u)" = 0 ]; then
    as_user() { setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; }
    limits="1 2 3"
    room=4
else
    as_user() { "$@"; }
    limits=1
    room=""
fi

failed=0
# picture LIMIT NAME: the tool under the limit writes NAME.png, its standard error to NAME.err.
picture() {
    as_user prlimit --nproc="$1" "$WORK/ulmclock-cli" picture --at '2026-03-18 13:00' \
        --out "$WORK/$2.png" 2>"$WORK/$2.err"
}

for limit in $limits; do
    picture "$limit" "limit$limit"
    rc=$?
    err=$(cat "$WORK/limit$limit.err")
    if [ "$rc" != 1 ] || [ "$(wc -l <"$WORK/limit$limit.err")" != 1 ] ||
        [ "$err" != "ulmclock-cli: cannot start a thread: Resource temporarily unavailable" ]; then
        echo "nproc $limit: exit code $rc, standard error: $err"
        failed=1
    fi
    leftovers=$(find "$WORK" -name "limit$limit.png" -o -name '.ulmclock-*')
    if [ -n "$leftovers" ]; then
        echo "nproc $limit: left behind: $leftovers"
        failed=1
    fi
done

if [ -n "$room" ]; then
    picture "$room" room
    rc=$?
    if [ "$rc" != 0 ] || ! file "$WORK/room.png" | grep -q 'PNG image data, 640 x 480'; then
        echo "nproc $room: exit code $rc, standard error: $(cat "$WORK/room.err")"
        failed=1
    fi
fi

[ "$failed" = 0 ] && echo "PASS"
exit "$failed"
