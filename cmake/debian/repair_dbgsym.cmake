# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS): mends the
# debug symbol packages (.ddeb) that CPack makes, which list their files in md5sums
# by the absolute paths of CPack's work folder and carry no documentation. Each is
# unpacked, its md5sums written anew from its files, its documentation folder made
# the link to its package's folder that Debian's debug packages have (the copyright
# file and the changelog are there), and packed again.
foreach(_ddeb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _ddeb MATCHES "\\.ddeb$")
    continue()
  endif()
  set(_root "${_ddeb}.root")
  file(REMOVE_RECURSE "${_root}")
  execute_process(COMMAND dpkg-deb -R "${_ddeb}" "${_root}" COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND dpkg-deb -f "${_ddeb}" Package OUTPUT_VARIABLE _package
    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-dbgsym$" "" _base "${_package}")
  file(MAKE_DIRECTORY "${_root}/usr/share/doc")
  file(CREATE_LINK "${_base}" "${_root}/usr/share/doc/${_package}" SYMBOLIC)
  file(GLOB_RECURSE _files RELATIVE "${_root}" "${_root}/usr/*")
  list(SORT _files)
  set(_sums "")
  foreach(_file IN LISTS _files)
    if(NOT IS_SYMLINK "${_root}/${_file}")
      file(MD5 "${_root}/${_file}" _md5)
      string(APPEND _sums "${_md5}  ${_file}\n")
    endif()
  endforeach()
  file(WRITE "${_root}/DEBIAN/md5sums" "${_sums}")
  file(CHMOD "${_root}/DEBIAN/md5sums" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group -b "${_root}" "${_ddeb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${_root}")
endforeach()
