# Fails when FILE is larger than BUDGET bytes:
#   cmake -DFILE=... -DBUDGET=... -P check_size.cmake
file(SIZE "${FILE}" size)
message(STATUS "${FILE}: ${size} bytes (budget ${BUDGET})")
if(size GREATER BUDGET)
  message(FATAL_ERROR "${FILE} is over its budget of ${BUDGET} bytes")
endif()
