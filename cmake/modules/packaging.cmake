# What `cmake --install` puts where, and the packages CPack makes of it: a
# Debian package on Linux, a tarball for a static Linux program, a ZIP
# download on Windows, on macOS and for DOS.
include(cmake/modules/crlf_text.cmake)
# Installs `source` as `destination`/`installed_name`, in CR LF for DOS's
# and Windows' editors, with its @VARIABLES@ replaced.
function(gremsel_install_crlf_text source destination installed_name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
  set(written "${PROJECT_BINARY_DIR}/crlf/${destination}/${installed_name}")
  gremsel_write_crlf_text("${source}" "${written}" CONFIGURE)
  install(FILES "${written}" DESTINATION "${destination}")
endfunction()

# A notice file of the code of others that Zig links in: a line saying
# which, then that code's licence as Zig carries it.
function(gremsel_write_zig_notices name heading licence)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${licence}")
  file(READ "${licence}" text)
  file(WRITE "${PROJECT_BINARY_DIR}/${name}" "${heading}\n\n${text}")
endfunction()

if(GREMSEL_PLATFORM STREQUAL "dos")
  # A FreeDOS package: APPINFO\GREMSEL.LSM, BIN\GREMSEL.COM and
  # DOC\GREMSEL\ (the README, the licence and MORVAX.KSY, the file's
  # description), every name 8.3 and upper case, every text CR LF.
  install(TARGETS gremsel RUNTIME DESTINATION BIN)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/packaging/dos/GREMSEL.LSM.in" APPINFO GREMSEL.LSM)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT" DOC/GREMSEL README.TXT)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/LICENSE" DOC/GREMSEL LICENSE.TXT)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/format/morvax_top.ksy" DOC/GREMSEL MORVAX.KSY)
elseif(APPLE AND GREMSEL_MACOS_PROGRAM)
  # A Mac download is one folder: the universal program beside its manual
  # page, a README of its own, the licence and the file's description.
  install(PROGRAMS "${GREMSEL_MACOS_PROGRAM}" DESTINATION .)
  configure_file(packaging/macos/README.txt README.txt @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/gremsel.1" "${PROJECT_BINARY_DIR}/README.txt" DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  install(FILES format/morvax_top.ksy DESTINATION .)
  # Zig links its own memcpy and memset (compiler_rt) into the program,
  # under Zig's licence, which asks for its notice in every copy.
  gremsel_write_zig_notices(NOTICES.txt
    "gremsel holds memcpy and memset of Zig's runtime library, compiler_rt:"
    "${GREMSEL_ZIG_LIB}/../LICENSE")
  install(FILES "${PROJECT_BINARY_DIR}/NOTICES.txt" DESTINATION .)
elseif(WIN32)
  # The download's name says which Windows runs it: -win64 for 64-bit
  # Windows, -win32 for 32-bit Windows (and 64-bit Windows too).
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(GREMSEL_WINDOWS_DOWNLOAD "gremsel-${PROJECT_VERSION}-win64")
  else()
    set(GREMSEL_WINDOWS_DOWNLOAD "gremsel-${PROJECT_VERSION}-win32")
  endif()
  # A Windows download is one folder: the program beside a README of its
  # own, the licence and the file's description, as text in CR LF for
  # Notepad and friends.
  install(TARGETS gremsel RUNTIME DESTINATION .)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/packaging/windows/README.txt" . README.txt)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/LICENSE" . LICENSE.txt)
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/format/morvax_top.ksy" . morvax_top.ksy)
  # MinGW-w64's start-up code is linked into the program, under a licence
  # that asks for its notice beside every copy.
  gremsel_install_crlf_text("${PROJECT_SOURCE_DIR}/packaging/notices/mingw-w64.txt" . NOTICES.txt)
  # The browser edition's page, always: where Smart App Control blocks an
  # unsigned program, the page still lists the table. It comes from the
  # web-page build (cmake --workflow --preset web-page), which the package
  # step runs itself when it has not run yet, so that the Windows workflow
  # packages alone; only then does it need the page's packages.
  set(gremsel_own_page "${PROJECT_SOURCE_DIR}/build-web-page/gremsel.html")
  set(GREMSEL_WEB_PAGE "${gremsel_own_page}" CACHE FILEPATH
    "gremsel.html to put in the Windows download")
  if(GREMSEL_WEB_PAGE STREQUAL gremsel_own_page)
    install(CODE "
      if(NOT EXISTS \"${GREMSEL_WEB_PAGE}\")
        message(STATUS \"gremsel: building the page for the Windows download: cmake --workflow --preset web-page\")
        execute_process(COMMAND \"${CMAKE_COMMAND}\" --workflow --preset web-page
          WORKING_DIRECTORY \"${PROJECT_SOURCE_DIR}\" RESULT_VARIABLE built)
        if(NOT built EQUAL 0)
          message(FATAL_ERROR \"gremsel: the page for the Windows download did not build\")
        endif()
      endif()")
  endif()
  install(FILES "${GREMSEL_WEB_PAGE}" DESTINATION .)
else()
  install(TARGETS gremsel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Debian wants manuals and changelogs compressed, reproducibly (-n: no name
  # or time stamp in the header); elsewhere the page is installed as it is.
  find_program(GZIP_PROGRAM gzip)
  # Further arguments (COMPONENT ...) go to install() as they are.
  function(gremsel_install_gzipped source destination installed_name)
    if(GZIP_PROGRAM)
      set(output "${PROJECT_BINARY_DIR}/${installed_name}.gz")
      add_custom_command(OUTPUT "${output}"
        COMMAND "${GZIP_PROGRAM}" -9 -n -c "${source}" > "${output}"
        DEPENDS "${source}" VERBATIM)
      add_custom_target(gzip_${installed_name} ALL DEPENDS "${output}")
      install(FILES "${output}" DESTINATION "${destination}" ${ARGN})
    else()
      install(FILES "${source}" DESTINATION "${destination}" RENAME "${installed_name}" ${ARGN})
    endif()
  endfunction()
  gremsel_install_gzipped("${PROJECT_BINARY_DIR}/gremsel.1" "${CMAKE_INSTALL_MANDIR}/man1" gremsel.1)
  install(FILES format/morvax_top.ksy DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # A plain install, and the static program's tarball, carry the licence;
  # the Debian package carries Debian's copyright file in its place and a
  # changelog in Debian's format, which no other system wants.
  install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT licence)
  if(GREMSEL_LINK_STATIC)
    # The static program carries musl, whose licence asks for its notice
    # in every copy; the tarball's README says how to install and remove it.
    gremsel_write_zig_notices(NOTICES "gremsel is linked with musl, the C library:"
      "${GREMSEL_ZIG_LIB}/libc/musl/COPYRIGHT")
    install(FILES "${PROJECT_BINARY_DIR}/NOTICES" DESTINATION ${CMAKE_INSTALL_DOCDIR})
    configure_file(packaging/linux/README.in README @ONLY)
    install(FILES "${PROJECT_BINARY_DIR}/README" DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
  gremsel_install_gzipped("${PROJECT_BINARY_DIR}/changelog" "${CMAKE_INSTALL_DOCDIR}" changelog
    COMPONENT debian EXCLUDE_FROM_ALL)
  install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR}
    COMPONENT debian EXCLUDE_FROM_ALL)
endif()

# Packages are reproducible: every time stamp in them is SOURCE_DATE_EPOCH,
# which defaults to the last commit's time when the caller sets none: from
# git in a clone, or in the source archive from packaging/commit-time,
# which git archive fills in.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(GREMSEL_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
else()
  include(cmake/modules/commit_time.cmake)
  gremsel_commit_time(GREMSEL_SOURCE_DATE_EPOCH)
  if(GREMSEL_SOURCE_DATE_EPOCH STREQUAL "")
    # Neither a clone nor an archive of one: cpack stamps the time it runs.
    message(NOTICE "gremsel: no commit time (from git or packaging/commit-time) and no SOURCE_DATE_EPOCH: packages get the build's time and are not reproducible")
  endif()
endif()
configure_file(cmake/modules/cpack_project_config.cmake.in cpack_project_config.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_BINARY_DIR}/cpack_project_config.cmake")

if(GREMSEL_PLATFORM STREQUAL "dos")
  # FreeDOS's package manager unpacks the folders at the root of its DOS
  # folder.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "gremsel-${PROJECT_VERSION}-dos")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "${GREMSEL_WINDOWS_DOWNLOAD}")
elseif(APPLE)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "gremsel-${PROJECT_VERSION}-macos")
  # Zig strips at the link, before it signs; stripping after would leave
  # the arm64 slice with a signature that no longer matches.
  set(CPACK_STRIP_FILES OFF)
elseif(GREMSEL_LINK_STATIC)
  # The usual tree (bin/, share/man/, share/doc/) in one folder, to unpack
  # into ~/.local or /usr/local as it is.
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME "gremsel-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  set(CPACK_STRIP_FILES OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  # One package of what every install has and Debian's own files.
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  set(CPACK_COMPONENTS_ALL Unspecified debian)
endif()
if(CPACK_GENERATOR MATCHES "^(ZIP|TGZ|DEB)$")
  # CPack packs the files in the order the file system lists them; each
  # download is made again with its members in the names' order, a tarball
  # of files alone (packaging/reorder_archive.py says why). Python is
  # needed to package, not to build.
  find_program(GREMSEL_PYTHON3 python3)
  configure_file(packaging/reorder_archive.cmake.in reorder_archive.cmake @ONLY)
  set(CPACK_POST_BUILD_SCRIPTS "${PROJECT_BINARY_DIR}/reorder_archive.cmake")
endif()
set(CPACK_PACKAGE_NAME gremsel)
set(CPACK_PACKAGE_VENDOR "The gremsel developers")
set(CPACK_PACKAGE_CONTACT "The gremsel developers <maintainers@users.noreply.c-seed-06e5dcc5.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "print the high-score table kept in MORVAX.TOP")
if(NOT DEFINED CPACK_STRIP_FILES)
  set(CPACK_STRIP_FILES ON)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack puts the summary first and indents these lines as Debian wants them.
set(CPACK_PACKAGE_DESCRIPTION "gremsel reads the high-score table that the game keeps in the file
MORVAX.TOP in the current directory and prints one line per entry: the
best score, the average score and the player's name, in stored order.

It takes no options and never writes the score file. A file shorter
than a table lists no entries, with exit status 0. A missing or
unreadable file, a failing read, and output that cannot be written are
reported on standard error with exit status 1.")
include(CPack)
