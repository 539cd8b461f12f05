#!/usr/bin/env bash
# Installs what is missing, builds a release, and makes in build-package/ the Debian package and,
# beside it, the two that carry their own libraries (tools/bundle.sh): the self-contained
# murello-wallpaper-*.tar.xz and the deepin/UOS app store's com.murello.wallpaper_*.deb.
# Install the Debian one with: sudo apt install ./build-package/murello-wallpaper_*.deb
# Usage: package.sh [--no-fonts] [--rebuild N]: the two bundles without Noto Sans CJK; made again
# after a security update of Debian's libraries, as a newer version (see tools/bundle.sh).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

bundle_options=("$@")
install_missing "${RUN_PACKAGES[@]}" dpkg-dev
cmake --preset package -S "$ROOT" >/dev/null
cmake --build "$ROOT/build-package"
cd "$ROOT/build-package"
cpack -G DEB
bash "$ROOT/tools/bundle.sh" "$ROOT/build-package" "$ROOT/build-package" "${bundle_options[@]}"
