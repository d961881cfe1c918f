#!/bin/zsh -f
# Drives zsh's completion as a user at the keyboard does: an interactive zsh on a pseudo-terminal
# (zpty), compinit with FOLDER first in fpath, and for each LINE the line typed and Tab pressed.
# compadd is wrapped to print what it is asked to offer. Prints "LINE|offer offer ..." for each
# line (the offers sorted). Each step waits, polling, for the shell's answer, up to a deadline of
# 30 s times ULM_TEST_TIME_SCALE.
#
#   zsh_complete.zsh FOLDER LINE...
zmodload zsh/zpty || exit 1
zmodload zsh/datetime || exit 1
folder=$1
shift
limit=$((30 * ${ULM_TEST_TIME_SCALE:-1}))

# Reads the shell's output until it matches PATTERN; REPLY holds what was read.
read_until() {
    local pattern=$1 line deadline=$((EPOCHREALTIME + limit))
    REPLY=
    while ((EPOCHREALTIME < deadline)); do
        if zpty -r -t z line; then
            REPLY+=$line
            [[ $REPLY == $~pattern ]] && return 0
        else
            sleep 0.05
        fi
    done
    print -u2 "zsh_complete: no '$pattern' from zsh within $limit s"
    return 1
}

zpty z zsh -f -i
zpty -w z "PROMPT= ; fpath=(${(q)folder} \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'zstyle ":completion:*" list-grouped false'
zpty -w z 'compadd () {
    builtin compadd -O __offers "$@"
    (( $#__offers )) && print -r -l -- "<offer>"${^__offers}
    builtin compadd "$@"
}'
zpty -w z "bindkey '^I' complete-word; bindkey '^U' kill-whole-line"
# The markers are computed by the shell, so that the echo of the typed command does not match.
zpty -w z 'echo ready-$((6 * 7))'
read_until '*ready-42*' || exit 1
n=0
for line in "$@"; do
    n=$((n + 1))
    zpty -n -w z "$line"$'\t\C-u'
    zpty -w z "echo done-\$((1000 + $n))"
    read_until "*done-$((1000 + n))*" || exit 1
    offers=$(print -r -- "$REPLY" | grep -ao '<offer>[^[:cntrl:]]*' | sed 's/<offer>//' | sort -u | paste -sd' ' -)
    print -r -- "$line|$offers"
done
zpty -d z
