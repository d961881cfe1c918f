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

# The introduction after its last line break scrolled the page by one row: its texts on rows
# 1 to 27 at column 10, row 28 empty, the start prompt with the input cursor on row 29.
INTRO=(
    "Ce programme est une simulation de l'horloge astronomique situ\\x82e"
    "sur la fassade de la mairie d'Ulm(DE)."
    "Les bases sont tir\\x82es du document suivant:"
    "Web: astrouhr.telebus.de/geschichte/geschichte.html"
    ""
    "Par contre dans ce programme l'aiguille lunaire marche par jour "
    "360\\xa7/29.5305891 jours = 12.19075\\xa7 (Mois SYNODIQUE) plus lentement"
    "que l'aiguille solaire (360\\xa7/jour)"
    ""
    "Les orbites de la terre et de la lune sont circulaires: Le programme"
    "montre trop ou pas assez d'\\x82clipses. Pr\\x82cision +/-1 jour."
    ""
    "Les donn\\x82es de d\\x82part standard () sont confirm\\x82es avec *ENTER*."
    "L'\\x82poque d'observation est la date actuelle \\x85 13h GMT"
    "D'autres \\x82poques peuvent \\x88tre choisies comme heure GMT mais pas"
    "comme heure locale.(GMT = heure EU centrale d'hiver - 1h"
    "ou heure EU centrale d'\\x82t\\x82 - 2h)"
    ""
    "L'horloge poss\\x8ade les aiguilles suivantes:"
    "- L'aiguille solaire blanche"
    "- L'aiguille lunaire jaune"
    "- L'aiguille draconique verte avec en traits till\\x82s la zone des "
    "\\x82clipses totales quand les aiguilles solaire et lunaire s'y trouvent"
    "L'\\x82clipse a alors lieu quelque part sur terre."
    ""
    "Avec la fonction *animation* on peut trouver rapidement les \\x82clipses "
    "du pass\\x82 ou \\x85 venir. Amusez vous bien!"
)

# One grab of the window shows the whole introduction.
shows_intro() {
    local args=() row
    for row in $(seq 1 27); do
        if [ -n "${INTRO[row - 1]}" ]; then args+=("$row" 10 "${INTRO[row - 1]}"); else args+=("$row" 1 ""); fi
    done
    args+=(28 1 "" 29 10 "Tiper la touche *Enter* pour d\\x82marrer? \\xdb" 30 1 "")
    screen_shows lines "${args[@]}"
}

expect_intro() {
    wait_until 30 shows_intro || fail "the window does not show the introduction: $(cat "$WORK/reading.txt")"
}
