# GREMSEL_RELEASE_DATE (YYYY-MM-DD, as the manual page dates itself) as a
# Debian changelog entry dates itself (GREMSEL_RELEASE_RFC2822: "Tue, 22 Dec
# 2026 12:00:00 +0000"), and the pages made with them.
if(NOT GREMSEL_RELEASE_DATE MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
  message(FATAL_ERROR "GREMSEL_RELEASE_DATE must be YYYY-MM-DD, not '${GREMSEL_RELEASE_DATE}'")
endif()
set(year "${CMAKE_MATCH_1}")
math(EXPR month "1${CMAKE_MATCH_2} - 100")
math(EXPR day "1${CMAKE_MATCH_3} - 100")
set(month_names January February March April May June July August September October November
  December)
math(EXPR month_index "${month} - 1")
list(GET month_names ${month_index} month_name)
string(SUBSTRING "${month_name}" 0 3 month_short)
# The day of the week by Sakamoto's method: 0 is a Sunday.
set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
list(GET month_offsets ${month_index} offset)
set(counted_year ${year})
if(month LESS 3)
  math(EXPR counted_year "${year} - 1")
endif()
math(EXPR weekday
  "(${counted_year} + ${counted_year} / 4 - ${counted_year} / 100 + ${counted_year} / 400 + ${offset} + ${day}) % 7")
set(weekday_names Sun Mon Tue Wed Thu Fri Sat)
list(GET weekday_names ${weekday} weekday_name)
set(GREMSEL_RELEASE_RFC2822 "${weekday_name}, ${day} ${month_short} ${year} 12:00:00 +0000")

# The release's entries in NEWS.md, under "## VERSION (DATE)", as a Debian
# changelog lists them: "- " items become "  * ", their further lines are
# indented to match.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/NEWS.md")
file(STRINGS NEWS.md news_lines)
set(news_heading "## ${PROJECT_VERSION} (${GREMSEL_RELEASE_DATE})")
set(in_release OFF)
set(GREMSEL_NEWS_ENTRIES "")
foreach(line IN LISTS news_lines)
  if(line MATCHES "^## ")
    if(in_release)
      break()
    endif()
    if(line STREQUAL news_heading)
      set(in_release ON)
    endif()
  elseif(in_release AND line MATCHES "^- (.*)")
    string(APPEND GREMSEL_NEWS_ENTRIES "  * ${CMAKE_MATCH_1}\n")
  elseif(in_release AND line MATCHES "^  (.*)")
    string(APPEND GREMSEL_NEWS_ENTRIES "    ${CMAKE_MATCH_1}\n")
  elseif(in_release AND NOT line STREQUAL "")
    message(FATAL_ERROR "NEWS.md: under '${news_heading}' each line is an item ('- ') or goes on with one ('  '), not '${line}'")
  endif()
endforeach()
if(GREMSEL_NEWS_ENTRIES STREQUAL "")
  message(FATAL_ERROR "NEWS.md has no entries under '${news_heading}', the release's version and date")
endif()
string(REGEX REPLACE "\n$" "" GREMSEL_NEWS_ENTRIES "${GREMSEL_NEWS_ENTRIES}")

configure_file(man/gremsel.1.in "${PROJECT_BINARY_DIR}/gremsel.1" @ONLY)
configure_file(packaging/changelog.in "${PROJECT_BINARY_DIR}/changelog" @ONLY)
