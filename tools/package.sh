#!/usr/bin/env bash
# Installs what is missing, builds a release, and makes the Debian package in build-package/.
# Install it with: sudo apt install ./build-package/murello-wallpaper_*.deb
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing "${RUN_PACKAGES[@]}" dpkg-dev
cmake --preset package -S "$ROOT" >/dev/null
cmake --build "$ROOT/build-package"
cd "$ROOT/build-package"
cpack -G DEB
