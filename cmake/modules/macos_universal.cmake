# The universal macOS program: the build's own gremsel, for the toolchain's
# target, and a slice for each target of GREMSEL_MACOS_SLICES, each built
# from the same sources with the same flags, joined into one executable that
# a Mac of either kind runs. GREMSEL_LIPO joins them (cmake/zig-macos.cmake).
set(gremsel_slices "$<TARGET_FILE:gremsel>")
foreach(zig_target IN LISTS GREMSEL_MACOS_SLICES)
  string(REGEX MATCH "^[^-]+" arch "${zig_target}")
  set(slice gremsel_${arch})
  add_executable(${slice} src/lister_main.cpp ${gremsel_core_sources})
  target_include_directories(${slice} PRIVATE src)
  # Given after the toolchain's own target, so the slice's is the one taken.
  target_compile_options(${slice} PRIVATE "--target=${zig_target}")
  target_link_options(${slice} PRIVATE "--target=${zig_target}")
  target_link_libraries(${slice} PRIVATE gremsel_flags)
  list(APPEND gremsel_slices "$<TARGET_FILE:${slice}>")
endforeach()

set(GREMSEL_MACOS_PROGRAM "${PROJECT_BINARY_DIR}/universal/gremsel")
add_custom_command(OUTPUT "${GREMSEL_MACOS_PROGRAM}"
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${PROJECT_BINARY_DIR}/universal"
  COMMAND "${GREMSEL_LIPO}" -create ${gremsel_slices} -output "${GREMSEL_MACOS_PROGRAM}"
  DEPENDS ${gremsel_slices}
  VERBATIM)
add_custom_target(gremsel_universal ALL DEPENDS "${GREMSEL_MACOS_PROGRAM}")
