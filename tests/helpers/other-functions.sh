#!/usr/bin/env bash
# Runs every test function of a Qt Test program but those named, so that the named ones can run as
# CTest tests of their own beside it and each function still runs exactly once.
# Usage: other-functions.sh [--run-with WORD]... PROGRAM FUNCTION...
# Each --run-with gives one word of the command that runs PROGRAM (a cross build's emulator).
set -euo pipefail
runner=()
while [[ ${1-} == --run-with ]]; do
    runner+=("$2")
    shift 2
done
program=$1
shift
mapfile -t functions < <(QT_QPA_PLATFORM=offscreen "${runner[@]}" "$program" -functions 2>/dev/null | sed -n 's/()$//p')
if ((${#functions[@]} == 0)); then
    echo "$program lists no test functions" >&2
    exit 1
fi
others=()
for function in "${functions[@]}"; do
    kept=1
    for named in "$@"; do
        [[ $function == "$named" ]] && kept=0
    done
    ((kept)) && others+=("$function")
done
# A name that is no longer a function would leave it to no part at all.
for named in "$@"; do
    if ! printf '%s\n' "${functions[@]}" | grep -qxF -- "$named"; then
        echo "$program has no test function $named" >&2
        exit 1
    fi
done
if ((${#others[@]} == 0)); then
    exit 0 # all of them run on their own
fi
exec "${runner[@]}" "$program" "${others[@]}"
