# Cross-builds the DOS program, GREMSEL.COM, with clang's 16-bit code
# generation (real mode, a 386 or later) and lld:
#   cmake -S . -B build-dos --toolchain cmake/toolchains/dos-i386.cmake
# Needs Debian's clang, lld, llvm and g++-i686-linux-gnu: of the last only
# the C++ headers (<cstdint>, <limits>) and, from binutils-i686-linux-gnu,
# GNU as for the 8086 code; no C library is linked.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)

set(CMAKE_CXX_COMPILER clang++)
# Objects are LLVM bitcode until the link, so the archiver must read them.
set(CMAKE_AR llvm-ar)
set(CMAKE_RANLIB llvm-ranlib)
set(CMAKE_CXX_COMPILER_TARGET i386-linux-gnu)

# -march=i386: without it clang emits cmov, which a 386 and DOSBox lack.
set(CMAKE_CXX_FLAGS_INIT
  "-m16 -march=i386 -mregparm=3 -fno-builtin -fno-pic -fno-stack-protector -fno-threadsafe-statics -fno-asynchronous-unwind-tables -ffunction-sections -fdata-sections")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -static -fuse-ld=lld -Wl,--gc-sections")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(GREMSEL_PLATFORM dos CACHE STRING "Platform edge to build")
