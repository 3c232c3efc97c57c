# gremsel_npm_packages(FOLDER INSTALLED): the npm packages that the lock file
# of the current source folder pins, installed by `npm ci` into npm/ in the
# current build folder whenever the lock file changes; FOLDER is set to that
# folder, INSTALLED to the file that says they are there, for DEPENDS.
function(gremsel_npm_packages folder installed)
  find_program(GREMSEL_NPM npm REQUIRED)
  set(npm_folder "${CMAKE_CURRENT_BINARY_DIR}/npm")
  set(npm_installed "${npm_folder}/node_modules/.package-lock.json")
  add_custom_command(OUTPUT "${npm_installed}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${npm_folder}"
    COMMAND "${CMAKE_COMMAND}" -E copy_if_different
      "${CMAKE_CURRENT_SOURCE_DIR}/package.json" "${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json"
      "${npm_folder}"
    COMMAND "${GREMSEL_NPM}" ci --no-audit --no-fund --ignore-scripts --prefix "${npm_folder}"
    DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/package.json" "${CMAKE_CURRENT_SOURCE_DIR}/package-lock.json"
    VERBATIM)
  set(${folder} "${npm_folder}" PARENT_SCOPE)
  set(${installed} "${npm_installed}" PARENT_SCOPE)
endfunction()
