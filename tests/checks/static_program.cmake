# Fails unless PROGRAM is linked statically, as a player's Linux without our
# C library sees it: `file` says so, and `ldd` finds nothing to load.
execute_process(COMMAND file -b "${PROGRAM}" OUTPUT_VARIABLE kind RESULT_VARIABLE failed)
if(failed OR NOT kind MATCHES "statically linked")
  message(FATAL_ERROR "${PROGRAM} is not linked statically: ${kind}")
endif()
execute_process(COMMAND ldd "${PROGRAM}" OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT said MATCHES "not a dynamic executable")
  message(FATAL_ERROR "ldd finds libraries for ${PROGRAM}: ${said}")
endif()
message(STATUS "${PROGRAM}: ${kind}")
