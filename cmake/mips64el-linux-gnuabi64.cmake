# Cross-compiles for mips64el (older Loongson machines) with Debian's mips64el-linux-gnuabi64-g++
# against a mips64el Debian 12 root file system (tools/cross-arm64.sh --arch mips64el makes one in
# build-rootfs/sysroot-mips64el):
#   cmake -S . -B build-mips64el -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mips64el-linux-gnuabi64.cmake \
#         -DWALLPAPER_SYSROOT=<root>
set(WALLPAPER_CROSS_NAME mips64el)
set(WALLPAPER_CROSS_TRIPLET mips64el-linux-gnuabi64)
set(WALLPAPER_CROSS_PROCESSOR mips64)
set(WALLPAPER_CROSS_QEMU qemu-mips64el-static)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
