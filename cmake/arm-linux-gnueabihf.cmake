# Cross-builds the game for 32-bit ARM Linux with hardware floating point (a Raspberry Pi on
# Raspberry Pi OS 32-bit, any armhf Debian) with Debian's g++-arm-linux-gnueabihf, against a folder
# that holds the armhf system's headers and libraries, as scripts/cross-check makes it:
#
#   cmake -S . -B build/armhf --toolchain cmake/arm-linux-gnueabihf.cmake -DCMAKE_SYSROOT=/that/folder

set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MVX_CROSS_TRIPLET arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
