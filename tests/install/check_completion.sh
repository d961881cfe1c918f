#!/usr/bin/env bash
# The shell completion of ulmclock-cli (data/completion), each shell driven over a table of
# command lines. bash: the completion function called as bash calls it (COMP_WORDS, COMP_CWORD).
# fish: its own completer (`complete -C`). zsh: an interactive zsh on a pseudo-terminal, the line
# typed and Tab pressed (zsh_complete.zsh). And all three offer exactly the commands, options and
# --format values that the tool's --help lists, so that an option added to the tool and not to a
# completion fails here. Each script passes its shell's syntax check too.
#
#   check_completion.sh ULMCLOCK_CLI
set -uo pipefail

CLI=$1
SOURCE=$(cd "$(dirname "$0")/../.." && pwd)
COMPLETION=$SOURCE/data/completion
WORK=$(mktemp -d /tmp/ulm-completion.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
FAILED=0

fail() {
    echo "FAIL (completion): $*"
    FAILED=1
}

# What --help lists: the commands, and the options of the tool or of one command.
help_commands() { "$CLI" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort | paste -sd' ' -; }
help_options() {
    "$CLI" "$@" --help | sed -n '/^Options:/,/^$/p' | grep -oE '^ +(-[a-zA-Z], *)?--[a-z][a-z-]*' |
        tr ',' '\n' | tr -d ' ' | sort | paste -sd' ' -
}

# The completions bash offers for a command line whose last word is being completed.
bash_complete() {
    (cd "$WORK/files" && bash --norc --noprofile -c '
        source "$1" || exit 1
        shift
        COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1))
        COMP_LINE="$*"
        COMP_POINT=${#COMP_LINE}
        _ulmclock_cli
        printf "%s\n" "${COMPREPLY[@]}"' _ "$COMPLETION/ulmclock-cli.bash" "$@") | sort | paste -sd' ' -
}
# The same from fish (the line as typed, up to the cursor).
fish_complete() {
    (cd "$WORK/files" && fish --no-config -c "source $COMPLETION/ulmclock-cli.fish; complete -C'$1'") | cut -f1 | paste -sd' ' -
}

# The offers of zsh for each line given (one "LINE|offers" line each).
zsh_complete() { (cd "$WORK/files" && zsh -f "$SOURCE/tests/install/zsh_complete.zsh" "$COMPLETION" "$@"); }

mkdir -p "$WORK/files/pictures"
touch "$WORK/files/dial.png" "$WORK/files/OLD.PNG" "$WORK/files/notes.txt"

commands=$(help_commands)
[ "$commands" = "compare eclipses picture" ] || fail "--help lists the commands '$commands'"

# bash: a line (the words, the last one under the cursor) and what it must offer.
while IFS='|' read -r line expected; do
    read -ra words <<<"$line"
    [[ $line == *' ' ]] && words+=('')
    got=$(bash_complete "${words[@]}")
    [ "$got" = "$expected" ] || fail "bash '$line': offers '$got', expected '$expected'"
done <<'TABLE'
ulmclock-cli |--help --version -h compare eclipses picture
ulmclock-cli ec|eclipses
ulmclock-cli --v|--version
ulmclock-cli eclipses --f|--format --from
ulmclock-cli eclipses --format |csv ics json text
ulmclock-cli eclipses --format c|csv
ulmclock-cli eclipses --format = j|json
ulmclock-cli eclipses --format =|csv ics json text
ulmclock-cli compare --format |csv text
ulmclock-cli eclipses --backward --b|
ulmclock-cli eclipses --from |now today
ulmclock-cli picture --at t|today
ulmclock-cli compare --from |
ulmclock-cli eclipses --from 2027-02-01 --c|--count
ulmclock-cli picture --at 2027-02-01 --s|--scale --stop
ulmclock-cli picture --out |OLD.PNG dial.png pictures
ulmclock-cli picture --out d|dial.png
ulmclock-cli compare --from 1900 --to 2000 --plot p|pictures
ulmclock-cli picture --scale |
ulmclock-cli eclipses --tz Europe/Berl|Europe/Berlin
ulmclock-cli eclipses --tz America/New_|America/New_York
ulmclock-cli eclipses --tz lo|local
ulmclock-cli eclipses --real --tz UT|UTC
ulmclock-cli picture --tz Europe/Berl|Europe/Berlin
ulmclock-cli compare --tz Europe/Berl|Europe/Berlin
TABLE

# fish: the same kind of lines through its own completer.
while IFS='|' read -r line expected; do
    got=$(fish_complete "$line")
    [ "$got" = "$expected" ] || fail "fish '$line': offers '$got', expected '$expected'"
done <<'TABLE'
ulmclock-cli |compare eclipses picture
ulmclock-cli eclipses --format |csv ics json text
ulmclock-cli compare --format |csv text
ulmclock-cli eclipses --from |now today
ulmclock-cli compare --to |
ulmclock-cli eclipses --tz Europe/Berl|Europe/Berlin
ulmclock-cli eclipses --tz lo|local
ulmclock-cli eclipses --real --e|
ulmclock-cli eclipses --to x --c|
TABLE
# zsh: lines typed, Tab pressed.
zsh_table='ulmclock-cli |compare eclipses picture
ulmclock-cli -|--help --version -h
ulmclock-cli eclipses --f|--format --from
ulmclock-cli eclipses --format |csv ics json text
ulmclock-cli compare --format=|csv text
ulmclock-cli eclipses --tz UT|UTC
ulmclock-cli eclipses --tz=UT|UTC
ulmclock-cli compare --tz UT|UTC
ulmclock-cli eclipses --real --e|
ulmclock-cli eclipses --to x --c|
ulmclock-cli eclipses --from |now today
ulmclock-cli picture --at n|now
ulmclock-cli picture --out |OLD.PNG dial.png pictures
ulmclock-cli compare --plot p|pictures'
mapfile -t lines < <(cut -d'|' -f1 <<<"$zsh_table")
got=$(zsh_complete "${lines[@]}") || fail "zsh_complete.zsh: $got"
[ "$got" = "$zsh_table" ] || fail "zsh offers differ (expected < > offered): $(diff <(echo "$zsh_table") <(echo "$got"))"

# PNG pictures first after --out, then the other files and folders.
got=$(fish_complete 'ulmclock-cli picture --out ')
[[ $got == "dial.png "* && $got == *pictures/* ]] || fail "fish 'picture --out ': offers '$got'"

# Every completion offers what --help lists, no more and no less.
got=$(bash_complete ulmclock-cli - | tr ' ' '\n' | sort | paste -sd' ' -)
[ "$got" = "$(help_options)" ] || fail "bash offers the options '$got', --help lists '$(help_options)'"
got=$(fish_complete 'ulmclock-cli ' | tr ' ' '\n' | sort | paste -sd' ' -)
[ "$got" = "$commands" ] || fail "fish offers the commands '$got', --help lists '$commands'"
# zsh's part is one table of what --help lists, typed in one shell at the end.
zsh_want="ulmclock-cli |$commands
ulmclock-cli -|$(help_options)"
for command in $commands; do
    want=$(help_options "$command")
    got=$(bash_complete ulmclock-cli "$command" - | tr ' ' '\n' | sort | paste -sd' ' -)
    [ "$got" = "$want" ] || fail "bash offers for $command '$got', --help lists '$want'"
    got=$(fish_complete "ulmclock-cli $command --" | tr ' ' '\n' | sort | paste -sd' ' -)
    [ "$got" = "$(echo "$want" | tr ' ' '\n' | grep -- '^--' | paste -sd' ' -)" ] ||
        fail "fish offers for $command '$got', --help lists '$want'"
    zsh_want+=$'\n'"ulmclock-cli $command -|$want"
    # The values of --format, as --help lists them ("TEXT:{text,csv,json}").
    formats=$("$CLI" "$command" --help | grep -oE -- '--format TEXT:\{[a-z,]*\}' | sed 's/.*{//; s/}//' | tr ',' '\n' |
        sort | paste -sd' ' -)
    if [ -n "$formats" ]; then
        got=$(bash_complete ulmclock-cli "$command" --format '')
        [ "$got" = "$formats" ] || fail "bash offers for $command --format '$got', --help lists '$formats'"
        got=$(fish_complete "ulmclock-cli $command --format " | tr ' ' '\n' | sort | paste -sd' ' -)
        [ "$got" = "$formats" ] || fail "fish offers for $command --format '$got', --help lists '$formats'"
        zsh_want+=$'\n'"ulmclock-cli $command --format |$formats"
    fi
done
mapfile -t lines < <(cut -d'|' -f1 <<<"$zsh_want")
got=$(zsh_complete "${lines[@]}") || fail "zsh_complete.zsh: $got"
[ "$got" = "$zsh_want" ] ||
    fail "zsh offers other than --help lists (< --help, > zsh): $(diff <(echo "$zsh_want") <(echo "$got"))"

# Each shell's own syntax check.
out=$(zsh -n "$COMPLETION/_ulmclock-cli" 2>&1) || fail "zsh -n: $out"
out=$(fish --no-execute "$COMPLETION/ulmclock-cli.fish" 2>&1) || fail "fish --no-execute: $out"
out=$(bash -n "$COMPLETION/ulmclock-cli.bash" 2>&1) || fail "bash -n: $out"

[ $FAILED = 0 ] || exit 1
echo "PASS (completion): bash, fish and zsh offer the commands and options of --help"
