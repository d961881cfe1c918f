#!/usr/bin/env bash
# End-to-end tests of the real ulmclock under a private Xvfb: typed with xdotool, read back from
# window grabs cell by cell against the VGA font.
#
#   clock_test.sh CASE ULMCLOCK TOOL READER [CLI]
#
# TOOL is ulm_x11_tool, READER is ulm_screen_text (texts in its escaped form: \x82 is 'é'), CLI
# is ulmclock-cli.
# Every case starts its own X server. Waits are polls with generous deadlines. On failure the
# working folder (last grab, last reading) is kept and named. With ULM_E2E_GRABS set to a
# folder, the grabs that were checked are copied there as NAME.ppm.
set -uo pipefail

CASE=$1
PROGRAM=$2
TOOL=$3
READER=$4
CLI=${5:-}

source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/clock_lib.sh"

start_xvfb

case "$CASE" in
road)
    # The whole road: introduction, the dial of 20 March 2015 09:45 GMT (a partial solar eclipse),
    # the animation forwards stopping half an hour later at the same eclipse, and the end.
    start_clock
    expect_intro
    save_grab intro
    enter_epoch 2015 3 20 09:45 "Ce n'est pas une ann\\x82e bisextile"
    # The dial: attribution, date, time, the eclipse lines from row 6 and the choice prompt.
    expect_screen cells 2 2 "Simulation: l'horloge d'Ulm" 3 1 " 20. 3.2015" 4 1 "  9:45" \
        6 2 " \\x82clipse solaire" 7 1 " partielle" \
        29 2 "N = nouvel entr\\x82e, A = animation vers prochaine \\x82clipse? \\xdb"
    save_grab dial
    # Hub (palette 3), the lunar disk (14) at 146.25 degrees and radius 180, the solar disk (15)
    # at radius 197 on the same angle, the ring (15) at radius 210, black inside and outside it.
    pixel_is 327 240 00aaaa
    pixel_is 420 390 ffff55
    pixel_is 429 404 ffffff
    pixel_is 400 46 ffffff
    pixel_is 400 50 000000
    pixel_is 400 42 000000
    answer a 29
    expect_screen lines 2 1 " + = avenir, - = pass\\x82" 3 1 "? \\xdb"
    answer + 3
    expect_screen cells 3 1 " 20. 3.2015" 4 1 " 10:15" 5 1 " \\x82clipse solaire" 6 1 " partielle" \
        29 2 "S = STOP, ENTER = weiter? \\xdb"
    save_grab stop
    answer S 29
    # The line break after the answer scrolled rows 1 to 29 by one; the closing message takes
    # the cleared row 30 and leaves the rest as it was.
    expect_screen lines 30 1 "Press any key to continue"
    expect_screen cells 2 1 " 20. 3.2015" 28 2 "S = STOP, ENTER = weiter? S"
    save_grab end
    wait_until 30 press_until_ended || fail "a key did not end the program"
    expect_exit 0
    ;;
pause)
    # Enter during the animation pauses it at the next step; any answer but S resumes, S ends.
    # The direction 'x' keeps the clock still, so every step redraws 18 March 2026 13:00.
    start_clock
    expect_intro
    enter_epoch 2026 3 18 13:00 "Ce n'est pas une ann\\x82e bisextile"
    # No eclipse: nothing under the time.
    expect_screen cells 3 1 " 18. 3.2026" 4 1 " 13: 0" 5 1 "                 " 6 1 "                 " \
        7 1 "                 " 29 2 "N = nouvel entr\\x82e, A = animation vers prochaine \\x82clipse? \\xdb"
    answer a 29
    expect_screen lines 2 1 " + = avenir, - = pass\\x82" 3 1 "? \\xdb"
    answer x 3
    for resume in a s; do
        # The running animation: the picture without a prompt under it.
        expect_screen cells 3 1 " 18. 3.2026" 4 1 " 13: 0" 5 1 "                 " 29 1 "                                   "
        xdotool key Return
        # The ring crosses the cursor cell (column 37).
        expect_screen cells 3 1 " 18. 3.2026" 4 1 " 13: 0" 5 1 "                 " \
            29 2 "A = animation, S = Stop          ? "
        answer "$resume" 29 '\?'
    done
    expect_screen lines 30 1 "Press any key to continue"
    wait_until 30 press_until_ended || fail "a key did not end the program"
    expect_exit 0
    ;;
type-ahead)
    # Typed ahead at the year prompt and paused at once: the picture drawn while the program was
    # suspended shows in the window after the resume, though the page changes no more.
    start_clock
    expect_intro
    answer "" 29
    expect_screen cells 2 10 "Ann\\x82e AAAA (- pour avant JC) ("
    # One xdotool for the digits and Pause, so that Pause follows them within milliseconds. The
    # short rest lets the frame with the digits be built while suspended, as when a user pauses
    # for a moment; Shift resumes.
    xdotool key --delay 5 1 2 3 4 Pause || fail "xdotool key"
    sleep 0.3
    xdotool key shift || fail "xdotool key"
    wait_until 30 row_has 2 "? 1234\\xdb" || fail "after the resume: $(cat "$WORK/reading.txt")"
    "$TOOL" close "$WIN" || fail "cannot send the close request"
    expect_exit 0
    ;;
key-burst-break)
    # 2,000 keys back to back during the animation, then Ctrl+Break: the window layer may drop
    # ordinary keys of the burst, never the Break, so the program ends with exit code 0 within a
    # few seconds. Three rounds, each with a fresh program.
    burst=$(printf 'k %.0s' $(seq 1 2000))
    for round in 1 2 3; do
        start_clock
        wait_until 30 row_has 29 "Tiper la touche *Enter*" || fail "round $round: no introduction"
        enter_epoch 2026 3 18 13:00 "Ce n'est pas une ann\\x82e bisextile"
        answer a 29
        expect_screen lines 2 1 " + = avenir, - = pass\\x82" 3 1 "? \\xdb"
        answer + 3
        # The program is held while the keys arrive, so that the window thread meets the whole
        # burst at once, as a busy machine would make it: Xlib then reads hundreds of key events
        # in one go, far more than the window's key queue holds.
        kill -STOP "$PROGRAM_PID"
        # shellcheck disable=SC2086
        xdotool key --delay 0 $burst || fail "xdotool key"
        xdotool key ctrl+Pause || fail "xdotool key"
        kill -CONT "$PROGRAM_PID"
        wait_until 5 program_ended || fail "round $round: still running 5 s after Ctrl+Break"
        expect_exit 0
        echo "round $round: ended after Ctrl+Break"
    done
    ;;
picture)
    # The window at the choice prompt of one epoch is `ulmclock-cli picture` of that epoch, pixel
    # for pixel: the same program drew both. The window shows the input cursor after the "? "
    # (row 29, column 59), which the picture leaves out.
    start_clock
    expect_intro
    enter_epoch 2027 2 6 09:00 "Ce n'est pas une ann\\x82e bisextile"
    expect_screen cells 3 1 "  6. 2.2027" 4 1 "  9: 0" \
        29 2 "N = nouvel entr\\x82e, A = animation vers prochaine \\x82clipse? \\xdb"
    save_grab dial
    "$CLI" picture --at '2027-02-06 09:00' --out "$WORK/picture.png" 2>"$WORK/cli.txt" ||
        fail "ulmclock-cli picture: $(cat "$WORK/cli.txt")"
    "$READER" picture "$WORK/grab.ppm" "$WORK/picture.png" 29 59 2>"$WORK/reading.txt" ||
        fail "the window differs from the picture: $(cat "$WORK/reading.txt")"
    "$TOOL" close "$WIN" || fail "cannot send the close request"
    expect_exit 0
    ;;
*)
    fail "unknown case"
    ;;
esac

PASSED=1
echo "PASS ($CASE)"
