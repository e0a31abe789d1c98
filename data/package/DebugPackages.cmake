# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): each
# debug package (.ddeb) gets what CPack leaves out or gets wrong: its
# md5sums name the files by their place in the package (CPack's name its
# staging folder), and its documents folder is a link to that of the
# package it belongs to (and depends on), which holds the copyright file
# and changelog. The package is built again from the same files with the
# same owner, modes and times, compressed as CPack compresses (gzip).
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.ddeb$")
    continue()
  endif()
  get_filename_component(name ${package} NAME)
  string(REGEX REPLACE "_.*" "" name ${name})
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/debug-package-${name})
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-dbgsym$" "" owner ${name})
  file(MAKE_DIRECTORY ${tree}/usr/share/doc)
  file(CREATE_LINK ${owner} ${tree}/usr/share/doc/${name} SYMBOLIC)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${tree} ${tree}/usr/lib/*)
  list(SORT files)
  set(sums "")
  foreach(file IN LISTS files)
    file(MD5 ${tree}/${file} sum)
    string(APPEND sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE ${tree}/DEBIAN/md5sums "${sums}")
  # Folders 0755, files 0644, every time the package's own.
  execute_process(COMMAND find ${tree} -type d -exec chmod 0755 {} +)
  execute_process(COMMAND find ${tree} -type f -exec chmod 0644 {} +)
  execute_process(COMMAND find ${tree} -exec touch -h -d @$ENV{SOURCE_DATE_EPOCH} {} +)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build ${tree} ${package} OUTPUT_QUIET
                  COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
endforeach()
