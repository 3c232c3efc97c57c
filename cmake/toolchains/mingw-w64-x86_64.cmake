# Cross-builds the Windows executable with Debian's MinGW-w64 (package
# g++-mingw-w64-x86-64), using its POSIX-threads compiler:
#   cmake -S . -B build-windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake -DGREMSEL_TESTS=OFF
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
