#!/usr/bin/env bash
# End-to-end tests of how the real ulmclock starts in unfriendly places: on X servers where it
# is the only client, with its standard descriptors closed, without room for its threads and
# under address-space limits.
#
#   start_test.sh CASE ULMCLOCK TOOL READER
#
# TOOL is ulm_x11_tool, READER is ulm_screen_text. Every case starts its own X servers. Waits
# are polls with generous deadlines. On failure the working folder is kept and named.
set -uo pipefail

CASE=$1
PROGRAM=$2
TOOL=$3
READER=$4

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/clock_lib.sh"

# The program started as PROGRAM_PID has a window or has ended.
window_or_ended() { find_window || program_ended; }

# started_with_intro: the program started as PROGRAM_PID shows its introduction; false when it
# ended instead or its window never showed the texts.
started_with_intro() {
    WIN=""
    wait_until 30 window_or_ended || return 1
    program_ended && return 1
    wait_until 30 shows_intro
}

# stop_program: ends the program started as PROGRAM_PID, whatever state it is in.
stop_program() {
    kill "$PROGRAM_PID" 2>/dev/null
    wait "$PROGRAM_PID" 2>/dev/null
    PROGRAM_PID=""
}

# start_closed all|error SETTING: starts the program with SETTING in its environment and all
# three standard descriptors closed, or standard error only.
start_closed() {
    if [ "$1" = all ]; then
        env ${2:+"$2"} "$PROGRAM" <&- >&- 2>&- &
    else
        env ${2:+"$2"} "$PROGRAM" >/dev/null 2>&- &
    fi
    PROGRAM_PID=$!
}

# The program as an unprivileged user, for limits that do not bind root (RLIMIT_NPROC).
as_user() {
    if [ "$(id -u)" = 0 ]; then
        setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"
    else
        "$@"
    fi
}

# ----- out of memory -----------------------------------------------------------------------

find_box() { BOX=$(xdotool search --name '^Critical Error' 2>/dev/null | head -1); [ -n "$BOX" ]; }
box_has_focus() {
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$BOX" ] && return 0
    xdotool windowfocus "$BOX" 2>/dev/null
    return 1
}
# boxes_answered: answers the box that shows, as a user would, and is true once the program has
# ended. Found by its name, a box may not be mapped yet: Return goes to it only once it has the
# focus (which it takes itself when it maps). Two threads that ran out of memory at once show a
# box each, and each is answered.
boxes_answered() {
    program_ended && return 0
    find_box && wait_until 10 box_has_focus && xdotool key Return
    program_ended
}
stopped() { program_ended || find_box; }

# until_prompt ROW TEXT: polls until ROW shows TEXT (true) or a box or the end came (false).
prompt_shown() { row_has "$1" "$2" 2>/dev/null || stopped; }
until_prompt() {
    wait_until 30 prompt_shown "$1" "$2" || return 2
    ! stopped
}

# drive_to_animation: from the introduction through the epoch 18 March 2026 13:00 to the
# animation forwards. Returns 1 as soon as a box or the end came instead, 2 when stuck.
drive_to_animation() {
    local step row text keys
    for step in "29|Tiper la touche *Enter*|" "2|Ann\\x82e AAAA|2026" "5|Mois MM (|3" \
        "7|Jour JJ (|18" "9|Heure GMT HH:MM|13:00" "29|S = STOP, ENTER = continuer?|" \
        "29|N = nouvel entr|a" "2|+ = avenir|+"; do
        IFS='|' read -r row text keys <<<"$step"
        until_prompt "$row" "$text" || return $?
        [ -n "$keys" ] && { xdotool type --delay 30 "$keys" || return 2; }
        xdotool key Return || return 2
    done
}

# The animation has moved the clock on from the epoch it started at.
animation_moved() { row_has 3 "2026" 2>/dev/null && ! row_has 3 "18. 3.2026" 2>/dev/null; }
moved_or_stopped() { animation_moved || stopped; }

# Lines on standard error that are not the GL driver's own: its loader says "libGL error:", and
# glibc names the heap damage it finds when the driver frees memory it corrupted while it
# creates its context ("double free or corruption (!prev)", seen at 380 MB).
own_lines() { grep -Ev '^libGL error:|^(double free or corruption|free\(\): |malloc\(\): |corrupted )' "$WORK/program.log"; }

# A box showed during the run: a top-level window other than the clock's mapped. A box that
# came up just before a key of the drive took that key as its answer and is gone by now; the
# watcher saw it map all the same.
box_was_shown() { tail -n +2 "$WORK/windows.txt" | grep -qv '^Untitled$'; }

# one_run LIMIT_MB: starts the program under the limit and drives it into the animation; prints
# what happened: ran, box, line, start-line, or BAD: ... for an ending without a word, an abort,
# a dump of X errors or a program that got stuck.
one_run() {
    rm -f "$WORK/windows.txt"
    "$TOOL" watch-windows "$WORK/windows.txt" &
    local watcher=$!
    wait_until 10 grep -qs '^watching$' "$WORK/windows.txt" || {
        echo "BAD: the window watcher did not start"
        kill "$watcher"
        return
    }
    one_watched_run "$1"
    kill "$watcher" 2>/dev/null
    wait "$watcher" 2>/dev/null
}

one_watched_run() {
    prlimit --as="$(($1 << 20))" "$PROGRAM" >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    local outcome="" rc
    WIN=""
    if wait_until 30 window_or_ended && ! program_ended; then
        drive_to_animation
        case $? in
        0) wait_until 60 moved_or_stopped || outcome="BAD: the animation did not move" ;;
        2) stopped || outcome="BAD: stuck before the animation" ;;
        esac
        if [ -z "$outcome" ] && ! stopped; then outcome=ran; fi
        if [ -z "$outcome" ] && find_box; then
            outcome=box
            wait_until 30 boxes_answered
        fi
    fi
    if [ "$outcome" = ran ]; then
        stop_program
    else
        if ! wait_until 30 program_ended; then
            echo "BAD: did not end ($outcome); windows: $(xwininfo -root -children 2>/dev/null |
                grep -o '"[^"]*":' | tr '\n' ' '); $(tr '\n' '|' <"$WORK/program.log" | head -c 300)"
            stop_program
            return
        fi
        wait "$PROGRAM_PID"
        rc=$?
        PROGRAM_PID=""
        if grep -q 'X Error of failed request\|terminate called' "$WORK/program.log"; then
            outcome="BAD: exit $rc, $(head -c 300 "$WORK/program.log" | tr '\n' '|')"
        elif [ "$outcome" = box ]; then
            [ "$rc" = 0 ] || outcome="BAD: box, then exit $rc"
        elif [ "$rc" = 0 ] && [ "$(own_lines | wc -l)" = 0 ] && box_was_shown; then
            outcome="box (answered by a key of the drive)"
        elif [ "$rc" = 0 ] && [ "$(own_lines | wc -l)" = 1 ] && own_lines | grep -q 'Out of memory'; then
            outcome=line
        elif [ "$rc" = 1 ] && [ "$(own_lines | wc -l)" = 1 ]; then
            outcome=start-line
        else
            outcome="BAD: exit $rc, $(head -c 300 "$WORK/program.log" | tr '\n' '|')"
        fi
    fi
    echo "$outcome"
}

case "$CASE" in
fresh-servers)
    # Twenty starts, each on a fresh server without -noreset where the program is the only
    # client until its window shows: every one shows the introduction.
    starts=${ULM_E2E_FRESH_STARTS:-20}
    good=0
    for round in $(seq 1 "$starts"); do
        start_fresh_xvfb
        "$PROGRAM" >"$WORK/program.log" 2>&1 &
        PROGRAM_PID=$!
        if started_with_intro; then
            good=$((good + 1))
        else
            echo "start $round on $DISPLAY failed: $(tr '\n' ' ' <"$WORK/program.log")"
        fi
        stop_program
        stop_xvfb
    done
    echo "$good of $starts starts on fresh servers showed the introduction"
    [ "$good" = "$starts" ] || fail "$((starts - good)) of $starts starts failed"
    ;;
closed-descriptors)
    # Started with standard error closed (or all three standard descriptors), the program runs
    # with them on /dev/null, so that no library writes into its X connection: also while the GL
    # driver talks on standard error. With no GL driver to be found it ends instead of hanging.
    start_xvfb
    for closed in all error; do
        for setting in "" LIBGL_DEBUG=verbose; do
            start_closed "$closed" "$setting"
            started_with_intro || fail "$closed closed, ${setting:-plain}: no introduction"
            fds=2
            [ "$closed" = all ] && fds="0 1 2"
            for fd in $fds; do
                target=$(readlink "/proc/$PROGRAM_PID/fd/$fd")
                [ "$target" = /dev/null ] || fail "$closed closed, ${setting:-plain}: descriptor $fd is '$target'"
            done
            "$TOOL" close "$WIN" || fail "cannot send the close request"
            expect_exit 0
        done
        start_closed "$closed" LIBGL_DRIVERS_PATH=/nonexistent
        wait_until 30 program_ended || fail "$closed closed, no GL driver: still running"
        expect_exit 1
    done
    ;;
no-thread)
    # With no room for another thread of the user, the start says so in one line and ends with
    # exit code 1 (no abort). RLIMIT_NPROC counts every thread of the user; it does not bind
    # root, so the program runs as nobody.
    start_xvfb
    # The build may lie below a folder that only its owner may enter (a clone in a mktemp -d
    # folder): the user runs a copy of the program from a folder everyone may enter.
    user_dir=$(mktemp -d)
    chmod 755 "$user_dir"
    cp "$PROGRAM" "$user_dir/ulmclock"
    for limit in 1 2 3; do
        as_user prlimit --nproc="$limit" "$user_dir/ulmclock" >/dev/null 2>"$WORK/program.log" &
        PROGRAM_PID=$!
        expect_exit 1
        [ "$(wc -l <"$WORK/program.log")" = 1 ] && grep -q 'cannot start a thread' "$WORK/program.log" ||
            fail "nproc $limit: standard error: $(cat "$WORK/program.log")"
    done
    rm -rf "$user_dir"
    ;;
out-of-memory)
    # Under address-space limits from where the GL driver cannot load to where the program runs,
    # several runs each: every run ends with the out-of-memory box, one line on standard error
    # (out of memory, or the display that cannot be used), or runs into the animation.
    start_xvfb
    runs=${ULM_E2E_MEMORY_RUNS:-3}
    # Near 300 MB the GL driver makes the window's context without its buffers, near 320 MB it
    # cannot make them anew after the first reshape: those starts must end with the box, not
    # leave a black window with the program waiting behind it. Near 420 MB the driver crashes
    # in its first drawing: one line, not a segmentation fault without a word. (Near 380 MB it
    # mostly corrupts its heap creating the context, which ends with the same line; now and
    # then there it draws nothing without reporting any error, which the program cannot tell.)
    bad=0
    for limit in ${ULM_E2E_MEMORY_LIMITS:-50 100 200 250 280 300 320 350 400 420 450 500 600}; do
        summary=""
        for run in $(seq 1 "$runs"); do
            outcome=$(one_run "$limit")
            case $outcome in BAD*) bad=$((bad + 1)) ;; esac
            echo "$limit MB, run $run: $outcome"
            summary="$summary ${outcome%%[: ]*}"
        done
        echo "$limit MB:$summary"
    done
    [ "$bad" = 0 ] || fail "$bad runs ended badly"
    ;;
*)
    fail "unknown case"
    ;;
esac

PASSED=1
echo "PASS ($CASE)"
