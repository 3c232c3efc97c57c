# The macOS program, one universal executable for Apple silicon and Intel
# Macs on macOS 11 or later, cross-built from Linux:
#   cmake -S . -B build-macos --toolchain cmake/toolchains/zig-macos.cmake
# The build's own target is arm64 (GREMSEL_MACOS_ARCH); the x86_64 slice is
# built beside it and both are joined with llvm-lipo (Debian: llvm). Needs tools/zig (see
# cmake/toolchains/zig.cmake). On a Mac, build with Xcode's tools and no toolchain file.
set(CMAKE_SYSTEM_NAME Darwin)
# -DGREMSEL_MACOS_ARCH=x86_64 makes Intel's the build's own, so that its
# tests are built for Intel Macs; the universal program is the same.
if(NOT GREMSEL_MACOS_ARCH)
  set(GREMSEL_MACOS_ARCH arm64)
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES GREMSEL_MACOS_ARCH)
set(CMAKE_SYSTEM_PROCESSOR ${GREMSEL_MACOS_ARCH})
if(GREMSEL_MACOS_ARCH STREQUAL "x86_64")
  set(GREMSEL_ZIG_TARGET x86_64-macos.11.0)
  set(gremsel_other_slice aarch64-macos.11.0)
else()
  set(GREMSEL_ZIG_TARGET aarch64-macos.11.0)
  set(gremsel_other_slice x86_64-macos.11.0)
endif()
set(GREMSEL_MACOS_SLICES "${gremsel_other_slice}" CACHE STRING "Zig targets joined to the build's own in the universal gremsel")
# LLVM's stand-ins for Apple's tools, which Debian installs only under
# LLVM's own folder or with its version in the name: install_name_tool,
# which CMake's Darwin rules ask for, and lipo.
execute_process(COMMAND llvm-config --bindir
  OUTPUT_VARIABLE gremsel_llvm_bindir OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool install_name_tool
  HINTS "${gremsel_llvm_bindir}")
find_program(GREMSEL_LIPO NAMES llvm-lipo lipo HINTS "${gremsel_llvm_bindir}"
  DOC "llvm-lipo (Debian: llvm), which joins the macOS slices")
if(NOT CMAKE_INSTALL_NAME_TOOL OR NOT GREMSEL_LIPO)
  message(FATAL_ERROR "gremsel: llvm-lipo and llvm-install-name-tool not found (Debian: llvm)")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
