# Cross-builds for aarch64-linux-gnu (64-bit Arm) with Debian's
# g++-aarch64-linux-gnu, to run under qemu-aarch64:
#   cmake -S . -B build-aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
set(GREMSEL_CROSS_TRIPLET aarch64-linux-gnu)
set(GREMSEL_CROSS_QEMU qemu-aarch64)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
