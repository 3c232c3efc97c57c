# Builds gremsel.wasm, the program for the browser edition, from the POSIX
# sources with clang's WebAssembly target over Debian's wasi-libc:
#   cmake -S . -B build-web --toolchain cmake/toolchains/wasm32-wasi.cmake
# Needs Debian's clang, lld, llvm, wasi-libc, libc++-dev-wasm32,
# libclang-rt-dev-wasm32 and binaryen.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# Debian puts wasi-libc's headers in /usr/include/wasm32-wasi and its
# libraries in /usr/lib/wasm32-wasi, where clang looks under this root.
set(CMAKE_SYSROOT /usr)
# Programs the build runs (node, npm, xvfb-run) are the host's, from PATH as
# it stands, not re-rooted under the sysroot, where /bin would become
# /usr/bin ahead of every other folder.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# GNU ar would write archives of WebAssembly objects without the symbol
# index that wasm-ld needs.
find_program(GREMSEL_LLVM_AR llvm-ar)
find_program(GREMSEL_LLVM_RANLIB llvm-ranlib)
if(NOT GREMSEL_LLVM_AR OR NOT GREMSEL_LLVM_RANLIB)
  message(FATAL_ERROR "gremsel: llvm-ar not found (Debian: llvm); it archives the WebAssembly objects")
endif()
set(CMAKE_AR "${GREMSEL_LLVM_AR}")
set(CMAKE_RANLIB "${GREMSEL_LLVM_RANLIB}")
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
# Debian's archives carry DWARF: the module is seven times its size with it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--strip-all")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(GREMSEL_PLATFORM posix CACHE STRING "Platform edge to build")

# clang runs binaryen's wasm-opt after the link whenever it finds it on the
# path, and silently skips it otherwise: the module would be a quarter
# larger, and two machines would build different pages.
find_program(GREMSEL_WASM_OPT wasm-opt)
if(NOT GREMSEL_WASM_OPT)
  message(FATAL_ERROR "gremsel: wasm-opt not found (Debian: binaryen); clang needs it to optimise gremsel.wasm")
endif()
