# bash completion for ulmclock-cli: its commands, their options, the values of --format, the time
# zones after --tz, and PNG file names after --out and --plot. Installed as .../bash-completion/completions/ulmclock-cli,
# which bash-completion loads the first time the command is completed. Plain bash is enough:
# `source` this file and `complete` is set up without bash-completion's helpers.

_ulmclock_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    # Readline splits "--format=cs" into "--format" "=" "cs": the option is then two words back.
    if [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
        prev=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local command='' i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            eclipses | picture | compare)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    # The value of the option before the cursor.
    local formats=''
    case $command in
        eclipses) formats='text csv json ics' ;;
        compare) formats='text csv' ;;
    esac
    case $prev in
        --format)
            mapfile -t COMPREPLY < <(compgen -W "$formats" -- "$cur")
            return 0
            ;;
        --out | --plot)
            # A picture to write: PNG files and the folders that may hold one.
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -X '!*.[pP][nN][gG]' -- "$cur"; compgen -d -- "$cur")
            return 0
            ;;
        --tz)
            # local, UTC, and the zones of the system's time-zone database (names and aliases).
            local zones
            zones=$(awk '$1 == "Z" { print $2 } $1 == "L" { print $3 }' /usr/share/zoneinfo/tzdata.zi 2>/dev/null)
            mapfile -t COMPREPLY < <(compgen -W "local UTC $zones" -- "$cur" | sort -u)
            return 0
            ;;
        --from | --to | --at)
            # An epoch; the eclipses and picture commands also take these two words. (compare's
            # --from and --to are years: nothing to offer.)
            if [[ $command == compare ]]; then
                COMPREPLY=()
            else
                mapfile -t COMPREPLY < <(compgen -W 'now today' -- "$cur")
            fi
            return 0
            ;;
        --count | --stop | --scale)
            # A number: nothing to offer.
            COMPREPLY=()
            return 0
            ;;
    esac

    local options
    case $command in
        '') options='eclipses picture compare --help --version -h' ;;
        eclipses) options='--from --to --count --backward --format --events --real --tz --help -h' ;;
        picture) options='--at --tz --out --stop --backward --no-prompt --scale --help -h' ;;
        compare) options='--from --to --format --list --plot --tz --help -h' ;;
    esac
    # Each option once: leave out those already on the line.
    local word offered=''
    for word in $options; do
        for ((i = 1; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == "$word" ]] && continue 2
        done
        offered+=" $word"
    done
    mapfile -t COMPREPLY < <(compgen -W "$offered" -- "$cur")
}

complete -F _ulmclock_cli ulmclock-cli
