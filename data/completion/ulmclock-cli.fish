# fish completion for ulmclock-cli: its commands, their options, the values of --format, the time
# zones after --tz, and PNG file names after --out and --plot. Installed in fish's vendor_completions.d, loaded on first use.

set -l commands eclipses picture compare

complete -c ulmclock-cli -f
complete -c ulmclock-cli -s h -l help -d 'Show the help'
complete -c ulmclock-cli -n "not __fish_seen_subcommand_from $commands" -l version -d 'Show the version'
complete -c ulmclock-cli -n "not __fish_seen_subcommand_from $commands" -a eclipses \
    -d 'List the eclipse stops of the animation from a start epoch'
complete -c ulmclock-cli -n "not __fish_seen_subcommand_from $commands" -a picture \
    -d "Write the clock's page for an epoch as a PNG picture"
complete -c ulmclock-cli -n "not __fish_seen_subcommand_from $commands" -a compare \
    -d "Compare the clock's eclipses with the real ones over whole years"

# local, UTC, and the zones of the system's time-zone database (names and aliases).
function __ulmclock_cli_zones
    printf '%s\n' local UTC
    awk '$1 == "Z" { print $2 } $1 == "L" { print $3 }' /usr/share/zoneinfo/tzdata.zi 2>/dev/null
end

# eclipses
set -l c '__fish_seen_subcommand_from eclipses'
complete -c ulmclock-cli -n $c -l from -x -a 'now today' -d "Start epoch 'Y-M-D HH:MM', Greenwich time or --tz"
complete -c ulmclock-cli -n "$c; and not __fish_contains_opt count" -l to -x -a 'now today' -d 'List the stops up to this epoch'
complete -c ulmclock-cli -n "$c; and not __fish_contains_opt to" -l count -x -d 'List this many stops'
complete -c ulmclock-cli -n $c -l backward -d 'Step into the past'
complete -c ulmclock-cli -n $c -l format -x -a 'text csv json ics' -d 'Output format'
complete -c ulmclock-cli -n "$c; and not __fish_contains_opt real" -l events -d 'One row per eclipse'
complete -c ulmclock-cli -n "$c; and not __fish_contains_opt events" -l real -d "The real eclipses instead of the clock's"
complete -c ulmclock-cli -n $c -l tz -x -a '(__ulmclock_cli_zones)' -d 'Time zone of the epochs and columns'

# picture (PNG files first after --out, as after compare's --plot)
set -l c '__fish_seen_subcommand_from picture'
complete -c ulmclock-cli -n $c -l at -x -a 'now today' -d "The epoch 'Y-M-D HH:MM', Greenwich time or --tz"
complete -c ulmclock-cli -n $c -l tz -x -a '(__ulmclock_cli_zones)' -d 'Time zone of the epoch'
complete -c ulmclock-cli -n $c -l out -r -k -a '(__fish_complete_suffix .png)' -d 'The PNG file to write'
complete -c ulmclock-cli -n $c -l stop -x -d 'The page at the N-th stop of the animation'
complete -c ulmclock-cli -n $c -l backward -d 'Animate backwards in time'
complete -c ulmclock-cli -n $c -l no-prompt -d 'Leave the prompt off'
complete -c ulmclock-cli -n $c -l scale -x -d 'Each pixel as a K x K block (1 to 16)'

# compare
set -l c '__fish_seen_subcommand_from compare'
complete -c ulmclock-cli -n $c -l from -x -d 'First year (astronomical)'
complete -c ulmclock-cli -n $c -l to -x -d 'Last year, inclusive'
complete -c ulmclock-cli -n $c -l format -x -a 'text csv' -d 'Output format'
complete -c ulmclock-cli -n $c -l list -d 'Also every real eclipse, miss and false alarm'
complete -c ulmclock-cli -n $c -l plot -r -k -a '(__fish_complete_suffix .png)' -d 'Write the offsets against the year as a PNG'
complete -c ulmclock-cli -n $c -l tz -x -a '(__ulmclock_cli_zones)' -d "Time zone of the list's dates"
