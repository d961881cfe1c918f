#!/usr/bin/env bash
# Runs the stages of `make test` listed in $TEST_STAGES (one a line: a name, then the shell
# command), each one even when an earlier one failed, so that one red stage does not hide the
# state of the others. Ends with one line per stage and "N passed, N failed"; the exit code is
# non-zero when any stage failed.
set -u
cd "$(dirname "$0")/.."

trap 'echo "make test: interrupted"; exit 130' INT TERM

summary=()
passed=0
failed=0
while IFS= read -r line; do
    line="${line#"${line%%[![:space:]]*}"}"  # leading blanks
    [ -z "$line" ] && continue
    name="${line%%[[:space:]]*}"
    command="${line#"$name"}"
    echo "===== stage $name:$command"
    start=$SECONDS
    # Its own shell, with no standard input: a stage must not read the rest of the list.
    bash -c "$command" </dev/null
    code=$?
    seconds=$((SECONDS - start))
    if [ "$code" -eq 0 ]; then
        passed=$((passed + 1))
        summary+=("stage $name: passed in ${seconds} s")
    else
        failed=$((failed + 1))
        summary+=("stage $name: FAILED (exit code $code) in ${seconds} s")
    fi
    echo "===== ${summary[-1]}"
done <<<"${TEST_STAGES:?TEST_STAGES lists the stages; run make test}"

echo
printf '%s\n' "${summary[@]}"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
