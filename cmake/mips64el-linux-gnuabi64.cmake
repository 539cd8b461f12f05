# Cross-compiles for mips64el (older Loongson machines) with Debian's mips64el-linux-gnuabi64-g++
# against a mips64el Debian 12 root file system that holds the libraries' development packages
# (tools/cross-arm64.sh --arch mips64el makes one in build-rootfs/sysroot-mips64el, unpacked only).
# Qt's code generators (moc, rcc, uic) are the build machine's own, of the same Qt version.
#   cmake -S . -B build-mips64el -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mips64el-linux-gnuabi64.cmake \
#         -DWALLPAPER_SYSROOT=<root>
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips64)
set(CMAKE_C_COMPILER mips64el-linux-gnuabi64-gcc)
set(CMAKE_CXX_COMPILER mips64el-linux-gnuabi64-g++)
set(CMAKE_LIBRARY_ARCHITECTURE mips64el-linux-gnuabi64)

set(WALLPAPER_SYSROOT "" CACHE PATH "A mips64el Debian 12 root file system with the development packages")
if(NOT IS_DIRECTORY "${WALLPAPER_SYSROOT}/usr/lib/mips64el-linux-gnuabi64")
    message(FATAL_ERROR "WALLPAPER_SYSROOT names no mips64el root file system")
endif()
set(CMAKE_SYSROOT "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks in the root file system alone when configuring is started with
# PKG_CONFIG_SYSROOT_DIR=<root> and PKG_CONFIG_LIBDIR=<root>/usr/lib/mips64el-linux-gnuabi64/pkgconfig.

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
# What the build runs of its own output runs under qemu-user.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips64el-static -L "${WALLPAPER_SYSROOT}")
