#!/usr/bin/env bash
# End-to-end tests of the real window under a private Xvfb.
#
#   e2e_test.sh CASE PROGRAM TOOL
#
# PROGRAM is ulm_e2e_program, TOOL is ulm_x11_tool. Every case starts its own X server on a free
# display number, runs the program, drives it with xdotool and the tool, and cleans up. Waits are
# polls with generous deadlines. On failure the working folder (program log, page dumps, window
# grabs) is kept and named.
set -uo pipefail

CASE=$1
PROGRAM=$2
TOOL=$3

source "$(dirname "$0")/lib.sh"

find_window() {
    WIN=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1)
    [ -n "$WIN" ]
}

start_program() {
    "$PROGRAM" "$WORK" >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    wait_until 30 find_window '^Untitled$' || fail "no window titled Untitled"
    wait_until 30 grep -qx ready "$WORK/state" 2>/dev/null || fail "the program did not start"
}

# The window shows the page the program wrote last, pixel for pixel.
expect_page() {
    "$TOOL" wait-match "$WIN" "$WORK/page.ppm" 30000 >/dev/null || fail "window differs from the page"
}

expect_echo() {
    wait_until 20 grep -qxF -- "$1" "$WORK/echo.txt" 2>/dev/null ||
        fail "echo is '$(cat "$WORK/echo.txt" 2>/dev/null)', expected '$1'"
}

focus() {
    xdotool windowfocus --sync "$1" || fail "cannot focus window $1"
}

pixel_is() { [ "$("$TOOL" pixel "$WIN" "$1" "$2")" = "$3" ]; }

geometry_is() { [ "$("$TOOL" geometry "$WIN")" = "$1" ]; }

focus_is() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }

# The error dialog: found by its title, takes the keyboard by itself.
wait_for_dialog() {
    wait_until 30 find_window '^Unhandled Error #5 - ulm_e2e_program$' || fail "no error dialog"
    DIALOG=$WIN
    wait_until 20 focus_is "$DIALOG" || fail "the dialog did not take the focus"
}

# Standard error holds exactly one line, and it contains $1.
one_error_line_with() {
    [ "$(wc -l <"$WORK/program.log")" = 1 ] && grep -qF -- "$1" "$WORK/program.log"
}

if [ "$CASE" = no-display ]; then
    # Without a display the start fails cleanly with exit code 1 and one line on standard error
    # saying what failed: no DISPLAY, one that cannot be opened, a screen without OpenGL.
    for display in "" ":9999"; do
        DISPLAY=$display "$PROGRAM" "$WORK" >/dev/null 2>"$WORK/program.log" &
        PROGRAM_PID=$!
        expect_exit 1
        one_error_line_with "${display:-DISPLAY}" || fail "no one-line message for DISPLAY='$display'"
    done
    start_xvfb -extension GLX
    "$PROGRAM" "$WORK" >/dev/null 2>"$WORK/program.log" &
    PROGRAM_PID=$!
    expect_exit 1
    one_error_line_with "$DISPLAY" || fail "no one-line message for a screen without OpenGL"
    PASSED=1
    echo "PASS ($CASE)"
    exit 0
fi

start_xvfb

case "$CASE" in
page)
    # Title, place and size, then every pixel of the page, also after a resize by hand; a close
    # request ends the program with 0.
    start_program
    wait_until 20 geometry_is "0 0 640 480" || fail "geometry $("$TOOL" geometry "$WIN")"
    expect_page
    # A window resized by hand snaps back to the page size.
    xdotool windowsize "$WIN" 300 200
    wait_until 20 geometry_is "0 0 640 480" || fail "no snap-back: $("$TOOL" geometry "$WIN")"
    expect_page
    start_ns=$(date +%s%N)
    "$TOOL" close "$WIN" || fail "cannot send the close request"
    expect_exit 0
    echo "ended $(( ($(date +%s%N) - start_ns) / 1000000 )) ms after the close request"
    ;;
keys)
    # Typed keys reach read_key in order and are echoed in the window; Pause suspends the
    # program and the key that resumes it is not delivered.
    start_program
    focus "$WIN"
    # (No "e" or "q": those two keys raise an error and end the program.)
    xdotool type --delay 20 'Hi, 42' || fail "xdotool type"
    xdotool key Up ctrl+a shift+Tab Escape Return || fail "xdotool key"
    expect_echo 'Hi, 42[0,72][1][0,15][27][13]'
    expect_page
    xdotool key Pause x y || fail "xdotool key"
    expect_echo 'Hi, 42[0,72][1][0,15][27][13]y'
    expect_page
    "$TOOL" close "$WIN"
    expect_exit 0
    ;;
error-yes)
    # Return answers Yes: the program goes on, and the keyboard is back in the clock window.
    start_program
    focus "$WIN"
    CLOCK=$WIN
    xdotool key e
    wait_for_dialog
    xdotool key Return
    wait_until 20 grep -qx continued "$WORK/state" || fail "the program did not continue"
    WIN=$CLOCK
    wait_until 20 focus_is "$CLOCK" || fail "the focus did not come back to the clock window"
    xdotool key z
    expect_echo z
    expect_page
    "$TOOL" close "$WIN"
    expect_exit 0
    ;;
error-no)
    # Escape answers No: the program ends with 0 and does not go on.
    start_program
    focus "$WIN"
    xdotool key e
    wait_for_dialog
    xdotool key Escape
    expect_exit 0
    grep -qx continued "$WORK/state" && fail "the program went on after No"
    ;;
break)
    # Ctrl+Break ends the program with 0.
    start_program
    focus "$WIN"
    xdotool key ctrl+Pause
    expect_exit 0
    ;;
scroll-break)
    # Ctrl+Scroll Lock is Break on a PC keyboard: it ends the program with 0 as well.
    start_program
    focus "$WIN"
    xdotool key ctrl+Scroll_Lock
    expect_exit 0
    ;;
key-repeat)
    # A held key repeats as new presses until it is released.
    start_program
    focus "$WIN"
    xdotool keydown a
    wait_until 20 grep -qE '^a{3,}$' "$WORK/echo.txt" 2>/dev/null || fail "no repeat"
    xdotool keyup a
    "$TOOL" close "$WIN"
    expect_exit 0
    ;;
lock-keys)
    # Caps, Num and Scroll Lock reach the keyboard flags through the system keyboard's states.
    start_program
    focus "$WIN"
    xdotool key Caps_Lock Num_Lock Scroll_Lock
    flag_reports() { grep -o '{..}' "$WORK/echo.txt" 2>/dev/null | wc -l; }
    more_reports_than() { [ "$(flag_reports)" -gt "$1" ]; }
    # Asks for the flag byte and tells whether it is $1 (the lock states follow within ~32 ms).
    flags_are() {
        local before
        before=$(flag_reports)
        xdotool key f
        wait_until 20 more_reports_than "$before" || fail "no flag report"
        [ "$(grep -o '{..}' "$WORK/echo.txt" | tail -1)" = "{$1}" ]
    }
    wait_until 20 flags_are 70 || fail "flags: $(cat "$WORK/echo.txt" 2>/dev/null)"
    xdotool key Caps_Lock Scroll_Lock
    wait_until 20 flags_are 20 || fail "flags: $(cat "$WORK/echo.txt" 2>/dev/null)"
    "$TOOL" close "$WIN"
    expect_exit 0
    ;;
end-program)
    # "q" ends the program with its closing message on a cleared last row; a key typed after
    # that ends the process with 0.
    start_program
    focus "$WIN"
    xdotool key q
    # Pixel (4, 478) lies under the message, in a colour bar, until the row is cleared.
    wait_until 20 pixel_is 4 478 000000 || fail "no closing message"
    wait_until 30 press_until_ended || fail "a key did not end the program"
    expect_exit 0
    ;;
texture-out-of-memory)
    # A GL without textures of other sizes than powers of two makes the window widen the page
    # into a copy, and that allocation fails: the out-of-memory box, then exit code 0.
    export MESA_EXTENSION_OVERRIDE=-GL_ARB_texture_non_power_of_two
    # The widened page is 1024 x 512 x 4 bytes = 2 MiB; the frames (640 x 480 x 4) are smaller
    # and built on frame_thread anyway.
    export ULM_E2E_FAIL_ALLOCATIONS_FROM=2000000
    "$PROGRAM" "$WORK" >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    wait_until 30 find_window '^Critical Error #18$' || fail "no out-of-memory box"
    BOX=$WIN
    grep -q 'terminate called' "$WORK/program.log" && fail "an uncaught exception"
    program_ended && fail "the program ended before the box was answered"
    xdotool windowfocus --sync "$BOX" 2>/dev/null
    xdotool key Return
    expect_exit 0
    ;;
alt-enter)
    # Alt+Enter: full screen covering the whole screen (stretched, then with aspect, nearest and
    # linear), and the fifth press returns to the 640 x 480 window with the page unchanged.
    start_program
    focus "$WIN"
    expect_page
    xdotool key alt+Return
    wait_until 20 geometry_is "0 0 1024 768" || fail "full screen: $("$TOOL" geometry "$WIN")"
    # The page's white frame reaches all four corners of the screen.
    for corner in "0 0" "1023 0" "0 767" "1023 767"; do
        wait_until 20 pixel_is $corner ffffff ||
            fail "corner $corner is $("$TOOL" pixel "$WIN" $corner)"
    done
    for press in 2 3 4; do
        xdotool key alt+Return
        # Stay full screen; the window is still there and drawn.
        geometry_is "0 0 1024 768" || fail "press $press: $("$TOOL" geometry "$WIN")"
    done
    xdotool key alt+Return
    wait_until 20 geometry_is "0 0 640 480" || fail "windowed: $("$TOOL" geometry "$WIN")"
    expect_page
    # Alt+Enter stored nothing in the key buffer.
    xdotool key k
    expect_echo k
    "$TOOL" close "$WIN"
    expect_exit 0
    ;;
*)
    fail "unknown case"
    ;;
esac

PASSED=1
echo "PASS ($CASE)"
