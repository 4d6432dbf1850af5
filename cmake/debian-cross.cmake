# Shared by the cross toolchain files (cmake/aarch64-linux-gnu.cmake, cmake/arm-linux-gnueabihf.cmake):
# Debian's cross compiler for MVX_CROSS_TRIPLET, against a folder that holds the target system's
# headers and libraries (CMAKE_SYSROOT), as scripts/cross-check makes it.

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MVX_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MVX_CROSS_TRIPLET}-g++)

# Libraries, headers and CMake packages come from the target's folder only; the programs run during
# the build (gzip, rsvg-convert, python3) are the build machine's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config knows nothing of CMake's sysroot: it is told where the target's .pc files are, and that
# the paths in them lie under that folder here.
if(CMAKE_SYSROOT)
  set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_SYSROOT}/usr/lib/${MVX_CROSS_TRIPLET}/pkgconfig:${CMAKE_SYSROOT}/usr/share/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${CMAKE_SYSROOT}")
endif()
