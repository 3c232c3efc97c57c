# Fails unless PROGRAM needs no library but the C library and its loader, as
# its dynamic section names them (READELF reads the program of any machine):
# loading the C++ runtime would cost more instructions than a whole run.
execute_process(COMMAND "${READELF}" -d "${PROGRAM}"
  OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${READELF} could not read ${PROGRAM}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" entries "${dynamic}")
set(needed "")
foreach(entry IN LISTS entries)
  string(REGEX REPLACE ".*\\[(.*)\\].*" "\\1" library "${entry}")
  list(APPEND needed "${library}")
  if(NOT library MATCHES "^(libc\\.so\\.6|ld-linux[-a-z0-9_]*\\.so\\.[0-9]+)$")
    message(FATAL_ERROR "${PROGRAM} needs ${library}, more than the C library")
  endif()
endforeach()
message(STATUS "${PROGRAM} needs: ${needed}")
