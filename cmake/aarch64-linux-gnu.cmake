# Cross-compiles for arm64 with Debian's aarch64-linux-gnu-g++ against an arm64 Debian 12 root file
# system that holds the libraries' development packages (tools/cross-arm64.sh makes one in
# build-rootfs/sysroot-arm64, unpacked only, so the build machine's own packages stay as they are).
# Qt's code generators (moc, rcc, uic) are the build machine's own, of the same Qt version.
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DWALLPAPER_SYSROOT=<root>
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(WALLPAPER_SYSROOT "" CACHE PATH "An arm64 Debian 12 root file system with the development packages")
if(NOT IS_DIRECTORY "${WALLPAPER_SYSROOT}/usr/lib/aarch64-linux-gnu")
    message(FATAL_ERROR "WALLPAPER_SYSROOT names no arm64 root file system: bash tools/cross-arm64.sh makes one")
endif()
set(CMAKE_SYSROOT "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks in the root file system alone when configuring is started with
# PKG_CONFIG_SYSROOT_DIR=<root> and PKG_CONFIG_LIBDIR=<root>/usr/lib/aarch64-linux-gnu/pkgconfig
# (tools/cross-arm64.sh sets both).

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# What the build runs of its own output runs under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64-static -L "${WALLPAPER_SYSROOT}")
