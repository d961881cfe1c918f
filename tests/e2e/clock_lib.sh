# Shared by the scripts that drive the real ulmclock: start it, type answers, read the window's
# text cells with READER (ulm_screen_text) from grabs made with TOOL (ulm_x11_tool). The sourcing
# script sets CASE, PROGRAM, TOOL and READER and sources lib.sh first.

find_window() {
    WIN=$(xdotool search --onlyvisible --name '^Untitled$' 2>/dev/null | head -1)
    [ -n "$WIN" ]
}

geometry_is() { [ "$("$TOOL" geometry "$WIN")" = "$1" ]; }

start_clock() {
    "$PROGRAM" >"$WORK/program.log" 2>&1 &
    PROGRAM_PID=$!
    wait_until 30 find_window || fail "no window titled Untitled"
    # Mode 12 makes the client area the page size.
    wait_until 30 geometry_is "0 0 640 480" || fail "geometry $("$TOOL" geometry "$WIN")"
    xdotool windowfocus --sync "$WIN" || fail "cannot focus the window"
}

# screen_shows cells|lines ROW COLUMN TEXT...: one grab of the window reads as expected.
screen_shows() {
    local mode=$1
    shift
    "$TOOL" grab "$WIN" "$WORK/grab.ppm" 2>/dev/null &&
        "$READER" "$mode" "$WORK/grab.ppm" "$@" 2>"$WORK/reading.txt"
}

# expect_screen cells|lines ROW COLUMN TEXT...: poll until the window shows the texts.
expect_screen() {
    wait_until 30 screen_shows "$@" || fail "the window does not show the texts: $(cat "$WORK/reading.txt")"
}

row_text() { "$READER" read "$WORK/grab.ppm" "$1"; }

# row_has ROW TEXT: one grab, and ROW holds TEXT somewhere.
row_has() {
    "$TOOL" grab "$WIN" "$WORK/grab.ppm" 2>/dev/null || return 1
    local text
    text=$(row_text "$1") || return 1
    echo "row $1: '$text'" >"$WORK/reading.txt"
    [[ "$text" == *"$2"* ]]
}

save_grab() {
    [ -n "${ULM_E2E_GRABS:-}" ] && cp "$WORK/grab.ppm" "$ULM_E2E_GRABS/$1.ppm"
    return 0
}

# answer TEXT ROW [CURSOR]: type TEXT, wait until the prompt "? " on ROW shows it before the
# input cursor, then Enter. CURSOR is how the cursor cell reads: the full block on a blank
# cell, \? where a line of the dial crosses it.
answer() {
    local cursor=${3:-'\xdb'}
    [ -n "$1" ] && { xdotool type --delay 30 "$1" || fail "xdotool type"; }
    wait_until 30 row_has "$2" "? $1$cursor" ||
        fail "expected '? $1' and the cursor on row $2: $(cat "$WORK/reading.txt")"
    xdotool key Return || fail "xdotool key"
}

pixel_is() {
    local got
    got=$("$TOOL" pixel "$WIN" "$1" "$2")
    [ "$got" = "$3" ] || fail "pixel ($1, $2) is $got, expected $3"
}

# enter_epoch YEAR MONTH DAY TIME LEAP: from the start prompt through the epoch dialog (LEAP is
# the leap-year message the year gets) to the dial.
enter_epoch() {
    answer "" 29
    expect_screen cells 2 10 "Ann\\x82e AAAA (- pour avant JC) ("
    answer "$1" 2
    expect_screen lines 3 10 "$5"
    expect_screen cells 5 10 "Mois MM ("
    answer "$2" 5
    expect_screen cells 7 10 "Jour JJ ("
    answer "$3" 7
    expect_screen lines 9 10 "Heure GMT HH:MM (13:00)? \\xdb"
    answer "$4" 9
    expect_screen cells 29 2 "S = STOP, ENTER = continuer? \\xdb"
    answer "" 29
}
