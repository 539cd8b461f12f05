#!/usr/bin/env bash
# The layers check itself: on small source trees it passes what only includes downwards and fails,
# naming the line, an include that runs up, one from a folder it does not know and one into such a
# folder.
set -uo pipefail
check="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tools" && pwd)/check-layers.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

tree() { # name, then "file:include" pairs
    local root="$scratch/$1"
    shift
    mkdir -p "$root/core/system" "$root/core/wallpaper" "$root/cli"
    for pair in "$@"; do
        mkdir -p "$root/$(dirname "${pair%%:*}")"
        echo "#include \"${pair#*:}\"" >>"$root/${pair%%:*}"
    done
    echo "$root"
}

expect() { # status, text the output must hold, tree
    local output
    output=$(bash "$check" --src "$3" 2>&1)
    local got=$?
    if [[ $got != "$1" || $output != *"$2"* ]]; then
        echo "FAIL: $(basename "$3"): exit $got, wanted $1 with \"$2\"; said:"
        echo "$output"
        failures=$((failures + 1))
    fi
}

expect 0 "include only downwards" \
    "$(tree down core/wallpaper/A.cpp:core/system/B.h core/wallpaper/A.cpp:core/wallpaper/A.h)"
expect 1 "src/core/system includes from src/core/wallpaper above it: core/system/B.cpp:1:" \
    "$(tree up core/system/B.cpp:core/wallpaper/A.h)"
expect 1 "src/core/extra is in no layer" "$(tree unknown core/extra/C.cpp:core/system/B.h)"
expect 1 "includes from a folder in no layer: core/system/B.cpp:1:" \
    "$(tree into core/system/B.cpp:core/extra/C.h)"
expect 1 "src/core includes from src/gui or src/cli" "$(tree gui core/system/B.cpp:gui/Window.h)"

((failures == 0)) && echo "the layers check passes what points down and fails what points up"
exit $((failures > 0))
