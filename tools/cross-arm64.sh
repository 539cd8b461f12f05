#!/usr/bin/env bash
# Builds the program for arm64 on this amd64 machine and makes both packages that carry their own
# libraries for it: an arm64 Debian 12 root file system with the libraries' development packages
# (debootstrap, unpacked only, never run; kept in build-rootfs/sysroot-arm64 and reused), Debian's
# cross compiler with cmake/aarch64-linux-gnu.cmake, a release build in build-arm64/, then
# tools/bundle.sh from that root file system. The build machine's own packages stay as they are:
# Debian's multiarch :arm64 packages would have to match, version for version, the amd64 ones
# installed, and would bring the machine's C library and others up to date with them.
# Usage: cross-arm64.sh [bundle.sh's options]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_missing debootstrap g++-aarch64-linux-gnu qemu-user-static qt6-base-dev-tools
sysroot=$ROOT/build-rootfs/sysroot-arm64
packages=libc6-dev,qt6-base-dev,libfontconfig-dev,libdeflate-dev,libxcb1-dev,libzip-dev,libqrencode-dev,\
libgl-dev,libegl-dev,libvulkan-dev,libqt6sql6-sqlite,qt6-qpa-plugins,qt6-wayland,fcitx-frontend-qt6,\
fcitx5-frontend-qt6,libssl3
if [[ ! -f $sysroot/.packages || $(cat "$sysroot/.packages") != "$packages" ]]; then
    rm -rf "$sysroot" "$sysroot.tmp"
    mkdir -p "$(dirname "$sysroot")"
    # From debootstrap's own default mirror.
    debootstrap --arch=arm64 --foreign --variant=minbase --include="$packages" bookworm "$sysroot.tmp"
    # The first stage unpacks only the essential packages: the rest are unpacked here, each one's
    # files listed as dpkg would, for bundle.sh to find which package a library came from.
    mkdir -p "$sysroot.tmp/var/lib/dpkg/info"
    for deb in "$sysroot.tmp"/var/cache/apt/archives/*.deb; do
        dpkg-deb -x "$deb" "$sysroot.tmp"
        name=$(dpkg-deb -f "$deb" Package)
        dpkg-deb -f "$deb" Version >"$sysroot.tmp/var/lib/dpkg/info/$name.version"
        dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$sysroot.tmp/var/lib/dpkg/info/$name.list"
    done
    rm -f "$sysroot.tmp"/var/cache/apt/archives/*.deb
    echo "$packages" >"$sysroot.tmp/.packages"
    mv "$sysroot.tmp" "$sysroot"
fi

export PKG_CONFIG_SYSROOT_DIR=$sysroot
export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/aarch64-linux-gnu/pkgconfig:$sysroot/usr/share/pkgconfig
cmake -S "$ROOT" -B "$ROOT/build-arm64" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWALLPAPER_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/aarch64-linux-gnu.cmake" -DWALLPAPER_SYSROOT="$sysroot" >/dev/null
cmake --build "$ROOT/build-arm64" --target murello-wallpaper
bash "$ROOT/tools/bundle.sh" "$ROOT/build-arm64" "$ROOT/build-arm64" --sysroot "$sysroot" --arch arm64 "$@"
