# Cross-compiles for arm64 with Debian's aarch64-linux-gnu-g++ against an arm64 Debian 12 root file
# system (tools/cross-arm64.sh makes one in build-rootfs/sysroot-arm64):
#   cmake -S . -B build-arm64 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DWALLPAPER_SYSROOT=<root>
set(WALLPAPER_CROSS_NAME arm64)
set(WALLPAPER_CROSS_TRIPLET aarch64-linux-gnu)
set(WALLPAPER_CROSS_PROCESSOR aarch64)
set(WALLPAPER_CROSS_QEMU qemu-aarch64-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
