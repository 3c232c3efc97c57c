# Fails when the README or a page of docs/ names a download or the source
# archive by another version than VERSION, project()'s, which a version
# change renames:
#   cmake -DSOURCE=path/to/source -DVERSION=1.2.3 -P docs_version.cmake
file(GLOB pages "${SOURCE}/README.md" "${SOURCE}/docs/*.md")
set(stale "")
foreach(page IN LISTS pages)
  file(STRINGS "${page}" lines REGEX "gremsel[-_][0-9]+\\.[0-9]+\\.[0-9]+")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "gremsel[-_][0-9]+\\.[0-9]+\\.[0-9]+" named "${line}")
    foreach(name IN LISTS named)
      string(REGEX REPLACE "^gremsel[-_]" "" version "${name}")
      if(NOT version STREQUAL VERSION)
        string(APPEND stale "\n  ${page}: ${name}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(stale)
  message(FATAL_ERROR "names of another version than ${VERSION}:${stale}")
endif()
message(STATUS "the README and docs/ name version ${VERSION} alone")
