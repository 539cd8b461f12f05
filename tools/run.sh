#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUN_PACKAGES[@]}"
configure -DWALLPAPER_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --target murello-wallpaper
exec "$BUILD_DIR/murello-wallpaper" "$@"
