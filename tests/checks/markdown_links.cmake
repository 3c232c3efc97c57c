# Fails when a relative link of a Markdown file of the source tree leads to
# no file or folder (a web address, a mail address and a link within the
# page are not looked at):
#   cmake -DSOURCE=path/to/source -P markdown_links.cmake
file(GLOB_RECURSE pages RELATIVE "${SOURCE}" "${SOURCE}/*.md")
set(broken "")
set(checked 0)
foreach(page IN LISTS pages)
  # Build trees and the npm packages in them are not the project's pages.
  if(page MATCHES "(^|/)(build[^/]*|node_modules|dist)/")
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  file(READ "${SOURCE}/${page}" text)
  get_filename_component(folder "${SOURCE}/${page}" DIRECTORY)
  # Brackets and semicolons mean lists to CMake: neither is kept.
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE ";" " " text "${text}")
  string(REGEX MATCHALL ">\\([^)# ]+" links "${text}")
  foreach(link IN LISTS links)
    string(SUBSTRING "${link}" 2 -1 target)
    if(target MATCHES "^[a-z]+:")
      continue()
    endif()
    if(NOT EXISTS "${folder}/${target}")
      string(APPEND broken "\n  ${page}: ${target}")
    endif()
  endforeach()
endforeach()
if(broken)
  message(FATAL_ERROR "relative links that lead nowhere:${broken}")
endif()
message(STATUS "every relative link of ${checked} Markdown files leads to a file")
