# Fails when PROGRAM needs the C++ runtime libraries at run time: loading them
# costs more instructions than the whole of a run.
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES "${PROGRAM}"
  RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
foreach(library IN LISTS resolved unresolved)
  if(library MATCHES "libstdc\\+\\+|libgcc_s")
    message(FATAL_ERROR "${PROGRAM} needs ${library}")
  endif()
endforeach()
message(STATUS "${PROGRAM} needs: ${resolved}")
