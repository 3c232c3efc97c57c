# Makes the C.UTF-8 locale at OUTPUT in big-endian byte order, from the C
# library's own locale sources:
#   cmake -DOUTPUT=.../C.UTF-8 -P big_endian_locale.cmake
# Without the sources (Debian: locales) nothing is made, and only the cases
# of a big-endian program on a UTF-8 terminal then fail for want of it.
find_program(LOCALEDEF localedef)
if(NOT LOCALEDEF OR NOT EXISTS /usr/share/i18n/charmaps/UTF-8.gz AND NOT EXISTS /usr/share/i18n/charmaps/UTF-8)
  message(STATUS "no localedef or charmaps here (Debian: locales): no big-endian C.UTF-8 made")
  return()
endif()
get_filename_component(folder "${OUTPUT}" DIRECTORY)
file(MAKE_DIRECTORY "${folder}")
execute_process(COMMAND "${LOCALEDEF}" --big-endian -c -i C -f UTF-8 "${OUTPUT}"
  RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "localedef could not make ${OUTPUT}")
endif()
