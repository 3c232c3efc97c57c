# Writes `source` to `destination` as DOS and Windows text: each line ends in
# CR LF, whatever the checkout made of it. @VARIABLES@ are replaced when
# CONFIGURE is given. Used at configure time and by cmake -P scripts alike.
function(gremsel_write_crlf_text source destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "CONFIGURE" "" "")
  file(READ "${source}" text)
  if(arg_CONFIGURE)
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${destination}" "${text}")
endfunction()
