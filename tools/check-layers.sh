#!/usr/bin/env bash
# Fails when a library reaches past its layer: the core includes nothing of the window or the
# command line, the command line nothing of the window, and neither links widgets.
# Arguments: the link libraries of wallpaper_core and of wallpaper_cli, as CMake lists.
set -uo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)"
status=0
reaching() { # folder, pattern, what
    local found
    found=$(grep -rnE "^#include \"($2)/" "$src/$1" --include='*.h' --include='*.cpp')
    if [[ -n $found ]]; then
        echo "$3:"
        echo "$found"
        status=1
    fi
}
reaching core 'gui|cli' "src/core includes from src/gui or src/cli"
reaching cli gui "src/cli includes from src/gui"
for libraries in "$@"; do
    if [[ $libraries == *Widgets* || $libraries == *wallpaper_gui* ]]; then
        echo "links widgets: $libraries"
        status=1
    fi
done
((status == 0)) && echo "layers: src/core and src/cli keep to their own"
exit $status
