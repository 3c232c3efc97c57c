# Cross-builds for i686-linux-gnu (32-bit: long is 32 bits) with Debian's
# g++-i686-linux-gnu, to run under qemu-i386:
#   cmake -S . -B build-i686 --toolchain cmake/toolchains/i686-linux-gnu.cmake
set(GREMSEL_CROSS_TRIPLET i686-linux-gnu)
set(GREMSEL_CROSS_QEMU qemu-i386)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
