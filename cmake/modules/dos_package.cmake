# Writes the FreeDOS package GREMSEL.ZIP: APPINFO\GREMSEL.LSM, BIN\GREMSEL.COM
# and DOC\GREMSEL\ (the README, the licence and MORVAX.KSY, the file's
# description), every name 8.3 and upper case, every text CR LF. Run by
# the DOS build:
#   cmake -DSOURCE_DIR=... -DPROGRAM=.../GREMSEL.COM -DSTAGE=... -DOUTPUT=.../GREMSEL.ZIP
#         -DPROJECT_VERSION=... -DGREMSEL_RELEASE_DATE=YYYY-MM-DD -P dos_package.cmake
foreach(variable SOURCE_DIR PROGRAM STAGE OUTPUT PROJECT_VERSION GREMSEL_RELEASE_DATE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "dos_package.cmake needs -D${variable}=...")
  endif()
endforeach()

include("${CMAKE_CURRENT_LIST_DIR}/crlf_text.cmake")

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}/APPINFO" "${STAGE}/BIN" "${STAGE}/DOC/GREMSEL")
gremsel_write_crlf_text("${SOURCE_DIR}/packaging/dos/GREMSEL.LSM.in"
  "${STAGE}/APPINFO/GREMSEL.LSM" CONFIGURE)
gremsel_write_crlf_text("${SOURCE_DIR}/packaging/dos/README.TXT"
  "${STAGE}/DOC/GREMSEL/README.TXT" CONFIGURE)
gremsel_write_crlf_text("${SOURCE_DIR}/LICENSE" "${STAGE}/DOC/GREMSEL/LICENSE.TXT" CONFIGURE)
gremsel_write_crlf_text("${SOURCE_DIR}/format/morvax_top.ksy" "${STAGE}/DOC/GREMSEL/MORVAX.KSY")
file(COPY_FILE "${PROGRAM}" "${STAGE}/BIN/GREMSEL.COM")

# Files only, named one by one, so that the archive's order never depends on
# a listing (unzipping makes the folders), and stamped with the release date,
# so that two builds give the same bytes.
set(members
  APPINFO/GREMSEL.LSM BIN/GREMSEL.COM DOC/GREMSEL/README.TXT DOC/GREMSEL/LICENSE.TXT
  DOC/GREMSEL/MORVAX.KSY)
file(REMOVE "${OUTPUT}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E tar cf "${OUTPUT}" --format=zip
          "--mtime=${GREMSEL_RELEASE_DATE} 00:00:00 UTC" ${members}
  WORKING_DIRECTORY "${STAGE}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not write ${OUTPUT}")
endif()
