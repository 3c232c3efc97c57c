# gremsel_commit_time(VARIABLE): the commit's time, in seconds since 1970,
# from git in a clone, or from packaging/commit-time in the source archive
# (git archive writes it there); "" when neither says it. Also
#   cmake -P cmake/modules/commit_time.cmake
# prints it, or fails.
function(gremsel_commit_time variable)
  get_filename_component(source "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.." ABSOLUTE)
  set(time "")
  if(EXISTS "${source}/.git")
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND "${GIT_EXECUTABLE}" log -1 --format=%ct
        WORKING_DIRECTORY "${source}" OUTPUT_VARIABLE time
        OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
  else()
    file(STRINGS "${source}/packaging/commit-time" time LIMIT_COUNT 1)
  endif()
  if(NOT time MATCHES "^[0-9]+$")
    set(time "")
  endif()
  set(${variable} "${time}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  gremsel_commit_time(time)
  if(time STREQUAL "")
    message(FATAL_ERROR "no commit time: neither git nor packaging/commit-time says it")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${time}")
endif()
