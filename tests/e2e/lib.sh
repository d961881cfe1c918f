# Shared by the end-to-end scripts: a working folder, a private Xvfb on a free display number,
# polling and cleaning up. The sourcing script sets CASE, PROGRAM and TOOL first.

WORK=$(mktemp -d /tmp/ulm-e2e.XXXXXX)
XVFB_PID=""
PROGRAM_PID=""
WIN=""
PASSED=0

cleanup() {
    [ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
    if [ "$PASSED" = 1 ]; then rm -rf "$WORK"; else echo "kept $WORK"; fi
}
trap cleanup EXIT

fail() {
    echo "FAIL ($CASE): $*"
    [ -n "$WIN" ] && "$TOOL" grab "$WIN" "$WORK/window.ppm" 2>/dev/null
    echo "--- program log"; cat "$WORK/program.log" 2>/dev/null
    exit 1
}

# wait_until SECONDS COMMAND...: run COMMAND every 20 ms until it succeeds. ULM_TEST_TIME_SCALE
# (a number >= 1) lengthens every deadline on a slow machine, as in the other tests.
wait_until() {
    local seconds=$1
    if [ -n "${ULM_TEST_TIME_SCALE:-}" ]; then
        seconds=$(awk -v s="$1" -v f="$ULM_TEST_TIME_SCALE" \
            'BEGIN { f += 0; if (f < 1 || f > 1000) f = 1; printf "%d", s * f + 0.999 }')
    fi
    local deadline=$((SECONDS + seconds))
    shift
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.02
    done
}

# The program started as PROGRAM_PID has ended.
program_ended() { ! kill -0 "$PROGRAM_PID" 2>/dev/null; }

# end_program polls the keys every 100 ms; a key pressed after its message ends the program.
press_until_ended() {
    xdotool key space
    wait_until 1 program_ended
}

# expect_exit CODE: the program ends with CODE.
expect_exit() {
    wait_until 30 program_ended || fail "the program did not end"
    wait "$PROGRAM_PID"
    local rc=$?
    PROGRAM_PID=""
    [ "$rc" = "$1" ] || fail "exit code $rc, expected $1"
}

# start_xvfb [OPTION...]: further options go to Xvfb (e.g. -extension GLX for a screen without
# OpenGL).
start_xvfb() {
    local n
    for n in $(seq 90 199); do
        [ -e "/tmp/.X$n-lock" ] && continue
        Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp -noreset "$@" >"$WORK/xvfb.log" 2>&1 &
        XVFB_PID=$!
        # Another test may have taken the same number a moment earlier: then ours exits.
        if wait_until 20 xdpyinfo -display ":$n" >/dev/null 2>&1 && kill -0 "$XVFB_PID" 2>/dev/null &&
            [ "$(tr -d ' ' <"/tmp/.X$n-lock" 2>/dev/null)" = "$XVFB_PID" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=""
    done
    fail "no free display number"
}


# start_fresh_xvfb: a server as a user's desktop session would have it: without -noreset, so
# that it resets whenever its last client leaves, and with no client at all when this returns
# (Xvfb picks a free display number and writes it to descriptor 3 once it accepts connections;
# nobody connects to find out).
start_fresh_xvfb() {
    : >"$WORK/display-number"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display-number" \
        >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 20 display_number_written || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
    kill -0 "$XVFB_PID" 2>/dev/null || fail "Xvfb ended: $(cat "$WORK/xvfb.log")"
    export DISPLAY=":$(head -1 "$WORK/display-number")"
}
display_number_written() {
    grep -q '^[0-9]' "$WORK/display-number" 2>/dev/null || ! kill -0 "$XVFB_PID" 2>/dev/null
}

stop_xvfb() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null
    [ -n "$XVFB_PID" ] && wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
}
