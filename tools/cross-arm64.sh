#!/usr/bin/env bash
# Builds the program for arm64 on this amd64 machine and makes both packages that carry their own
# libraries for it: an arm64 Debian 12 root file system with the libraries' development packages
# (debootstrap, unpacked only, never run; kept in build-rootfs/sysroot-arm64 and reused), Debian's
# cross compiler with cmake/aarch64-linux-gnu.cmake, a release build in build-arm64/, then
# tools/bundle.sh from that root file system. The build machine's own packages stay as they are:
# Debian's multiarch :arm64 packages would have to match, version for version, the amd64 ones
# installed, and would bring the machine's C library and others up to date with them.
# With --test it builds the test suite for arm64 instead (build-arm64-tests/) and runs it with ctest
# under qemu-user, each test program through the toolchain file's emulator; the remaining options go
# to ctest. What the emulator cannot do, the tests skip there with the reason (see the README).
# --arch mips64el does the same for mips64el (older Loongson machines), with its own root file
# system, cmake/mips64el-linux-gnuabi64.cmake and build-mips64el/.
# Usage: cross-arm64.sh [--arch mips64el] [bundle.sh's options]
#        cross-arm64.sh [--arch mips64el] --test [ctest's options]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

arch=arm64
if [[ ${1-} == --arch ]]; then
    arch=${2-}
    shift 2
fi
case $arch in
arm64) triplet=aarch64-linux-gnu ;;
mips64el) triplet=mips64el-linux-gnuabi64 ;;
*)
    echo "cross-arm64.sh: --arch takes arm64 or mips64el" >&2
    exit 2
    ;;
esac
test_suite=0
if [[ ${1-} == --test ]]; then
    test_suite=1
    shift
fi

install_missing debootstrap "g++-$triplet" qemu-user-static qt6-base-dev-tools
sysroot=$ROOT/build-rootfs/sysroot-$arch
packages=libc6-dev,qt6-base-dev,libfontconfig-dev,libdeflate-dev,libxcb1-dev,libzip-dev,libqrencode-dev,\
libjpeg62-turbo-dev,libgl-dev,libegl-dev,libvulkan-dev,libqt6sql6-sqlite,qt6-qpa-plugins,qt6-wayland,fcitx-frontend-qt6,\
fcitx5-frontend-qt6,libssl3,libssl-dev,fonts-noto-cjk,fonts-noto-color-emoji
if [[ ! -f $sysroot/.packages || $(cat "$sysroot/.packages") != "$packages" ]]; then
    rm -rf "$sysroot" "$sysroot.tmp"
    mkdir -p "$(dirname "$sysroot")"
    # From debootstrap's own default mirror.
    debootstrap --arch="$arch" --foreign --variant=minbase --include="$packages" bookworm "$sysroot.tmp"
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
    # The fonts' cache, made by this machine's fontconfig (its files are the same on every
    # little-endian 64-bit processor), or each emulated test would read every font anew.
    fc-cache --sysroot "$sysroot.tmp" >/dev/null
    echo "$packages" >"$sysroot.tmp/.packages"
    mv "$sysroot.tmp" "$sysroot"
fi
# fontconfig-config's configuration script, never run here, links the choices it asks for, and its
# defaults are this machine's: slight hinting, no bitmap fonts. Without them text would be drawn
# otherwise than on an installed system, and the tests' pictures would differ where there is text.
for conf in 10-hinting-slight.conf 70-no-bitmaps.conf; do
    ln -sfn "/usr/share/fontconfig/conf.avail/$conf" "$sysroot/etc/fonts/conf.d/$conf"
done
# mips64el's loader is linked from /lib64 by an absolute path, which would lead qemu-user out of the
# root file system: linked relatively it is found inside.
if [[ -L $sysroot/lib64/ld.so.1 && $(readlink "$sysroot/lib64/ld.so.1") == /* ]]; then
    ln -sfn "..$(readlink "$sysroot/lib64/ld.so.1")" "$sysroot/lib64/ld.so.1"
fi

export PKG_CONFIG_SYSROOT_DIR=$sysroot
export PKG_CONFIG_LIBDIR=$sysroot/usr/lib/$triplet/pkgconfig:$sysroot/usr/share/pkgconfig
if ((test_suite)); then
    # The tests' own tools (the X server, feh, lintian, ...) are this machine's: they run natively.
    install_missing "${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    build=$ROOT/build-$arch-tests
    launcher=()
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWALLPAPER_WERROR=ON \
        -DWALLPAPER_BUILD_TESTS=ON "${launcher[@]}" \
        -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$triplet.cmake" -DWALLPAPER_SYSROOT="$sysroot" >/dev/null
    cmake --build "$build" -j 3
    cd "$build"
    exec ctest --parallel 4 --output-on-failure "$@"
fi
build=$ROOT/build-$arch
cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWALLPAPER_BUILD_TESTS=OFF \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$triplet.cmake" -DWALLPAPER_SYSROOT="$sysroot" >/dev/null
cmake --build "$build" -j 3 --target murello-wallpaper
bash "$ROOT/tools/bundle.sh" "$build" "$build" --sysroot "$sysroot" --arch "$arch" "$@"
