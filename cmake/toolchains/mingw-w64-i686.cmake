# Cross-builds the 32-bit Windows executable with Debian's MinGW-w64
# (package g++-mingw-w64-i686), using its POSIX-threads compiler:
#   cmake -S . -B build-win32 --toolchain cmake/toolchains/mingw-w64-i686.cmake -DGREMSEL_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR i686)
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
