# Cross-builds for s390x-linux-gnu (big-endian, 64-bit) with Debian's
# g++-s390x-linux-gnu, to run under qemu-s390x:
#   cmake -S . -B build-s390x --toolchain cmake/toolchains/s390x-linux-gnu.cmake
set(GREMSEL_CROSS_TRIPLET s390x-linux-gnu)
set(GREMSEL_CROSS_QEMU qemu-s390x)
set(CMAKE_SYSTEM_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
