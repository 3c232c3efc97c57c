# Prints on standard output the version that project() in CMakeLists.txt
# gives, however that call is laid out, for the scripts that name the
# downloads by it:
#   cmake -P cmake/modules/print_version.cmake
file(READ "${CMAKE_CURRENT_LIST_DIR}/../../CMakeLists.txt" text)
if(NOT text MATCHES "project\\(gremsel[^)]*[ \t\r\n]VERSION[ \t\r\n]+([0-9]+(\\.[0-9]+)*)")
  message(FATAL_ERROR "no VERSION in the project() of CMakeLists.txt")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${CMAKE_MATCH_1}")
