# Runs PROGRAM in DIRECTORY and fails unless its standard output is exactly
# the contents of EXPECTED and its exit status is 0.
execute_process(COMMAND "${PROGRAM}" WORKING_DIRECTORY "${DIRECTORY}"
  OUTPUT_VARIABLE actual RESULT_VARIABLE status)
file(READ "${EXPECTED}" expected)
if(NOT status EQUAL 0 OR NOT actual STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} in ${DIRECTORY}: status ${status}, output:\n${actual}")
endif()
