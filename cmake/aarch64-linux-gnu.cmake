# Cross-builds the game for 64-bit ARM Linux (a Raspberry Pi on Raspberry Pi OS 64-bit, any arm64
# Debian) with Debian's g++-aarch64-linux-gnu, against a folder that holds the arm64 system's
# headers and libraries, as scripts/cross-check makes it:
#
#   cmake -S . -B build/arm64 --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_SYSROOT=/that/folder

set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MVX_CROSS_TRIPLET aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
