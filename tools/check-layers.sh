#!/usr/bin/env bash
# Fails when a library reaches past its layer: the core includes nothing of the window or the
# command line, the command line nothing of the window, and neither links widgets. Inside the core,
# each folder includes only from itself and the folders below it in kCoreOrder, so the arrows
# between them all point down and none closes a circle.
# Usage: check-layers.sh [--src DIR] [LIBRARIES...]: DIR is the source folder to read (default the
# project's src); LIBRARIES the link libraries of wallpaper_core and of wallpaper_cli, as CMake lists.
set -uo pipefail
src="$(cd "$(dirname "${BASH_SOURCE[0]}")/../src" && pwd)"
if [[ ${1-} == --src ]]; then
    src=$2
    shift 2
fi

# The core's folders from the bottom up. A new folder goes where what it includes lets it stand.
kCoreOrder=(system text hardware sheet imaging backends page catalog history pricecard artwork wallpaper batch follow fleet)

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

declare -A floor
for i in "${!kCoreOrder[@]}"; do
    floor[${kCoreOrder[$i]}]=$i
done
for dir in "$src"/core/*/; do
    folder=$(basename "$dir")
    if [[ -z ${floor[$folder]+set} ]]; then
        echo "src/core/$folder is in no layer: add it to kCoreOrder in tools/check-layers.sh"
        status=1
        continue
    fi
    while IFS= read -r hit; do
        [[ -z $hit ]] && continue
        target=${hit#*#include \"core/}
        target=${target%%/*}
        if [[ -z ${floor[$target]+set} ]]; then
            echo "includes from a folder in no layer: ${hit#"$src/"}"
            status=1
        elif ((floor[$target] > floor[$folder])); then
            echo "src/core/$folder includes from src/core/$target above it: ${hit#"$src/"}"
            status=1
        fi
    done < <(grep -rnE '^#include "core/[^/"]+/' "$dir" --include='*.h' --include='*.cpp')
done

for libraries in "$@"; do
    if [[ $libraries == *Widgets* || $libraries == *wallpaper_gui* ]]; then
        echo "links widgets: $libraries"
        status=1
    fi
done
((status == 0)) && echo "layers: src/core and src/cli keep to their own; the core's folders include only downwards"
exit $status
