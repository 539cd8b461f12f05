# What both cross builds share: Debian 12's cross compiler for WALLPAPER_CROSS_TRIPLET against a
# root file system of that processor holding the libraries' development packages (made, unpacked
# only, by tools/cross-arm64.sh, so the build machine's own packages stay as they are), Qt's code
# generators (moc, rcc, uic) of the build machine, and qemu-user for what the build runs of its
# own output. The including file sets WALLPAPER_CROSS_TRIPLET, WALLPAPER_CROSS_PROCESSOR,
# WALLPAPER_CROSS_QEMU and WALLPAPER_CROSS_NAME.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${WALLPAPER_CROSS_PROCESSOR})
set(CMAKE_C_COMPILER ${WALLPAPER_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${WALLPAPER_CROSS_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${WALLPAPER_CROSS_TRIPLET})

set(WALLPAPER_SYSROOT "" CACHE PATH
    "A ${WALLPAPER_CROSS_NAME} Debian 12 root file system with the development packages")
if(NOT IS_DIRECTORY "${WALLPAPER_SYSROOT}/usr/lib/${WALLPAPER_CROSS_TRIPLET}")
    message(FATAL_ERROR "WALLPAPER_SYSROOT names no ${WALLPAPER_CROSS_NAME} root file system: "
                        "bash tools/cross-arm64.sh makes one")
endif()
set(CMAKE_SYSROOT "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH "${WALLPAPER_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config looks in the root file system alone when configuring is started with
# PKG_CONFIG_SYSROOT_DIR=<root> and PKG_CONFIG_LIBDIR=<root>/usr/lib/<triplet>/pkgconfig
# (tools/cross-arm64.sh sets both).

set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${WALLPAPER_CROSS_QEMU} -L "${WALLPAPER_SYSROOT}")
