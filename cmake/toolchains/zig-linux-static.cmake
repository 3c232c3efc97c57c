# A static Linux program over musl, for any Linux of its machine whatever
# its C library:
#   cmake -S . -B build-linux-static --toolchain cmake/toolchains/zig-linux-static.cmake
# for x86_64, or with -DGREMSEL_STATIC_ARCH=aarch64 for 64-bit Arm (run on
# this machine under qemu-aarch64). Needs tools/zig (see cmake/toolchains/zig.cmake).
set(GREMSEL_STATIC_ARCH x86_64 CACHE STRING "Machine of the static Linux program: x86_64 or aarch64")
set_property(CACHE GREMSEL_STATIC_ARCH PROPERTY STRINGS x86_64 aarch64)
# The compiler's checks read this file again, and are to build for the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GREMSEL_STATIC_ARCH)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR "${GREMSEL_STATIC_ARCH}")
set(GREMSEL_ZIG_TARGET "${GREMSEL_STATIC_ARCH}-linux-musl")
set(GREMSEL_LINK_STATIC ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
