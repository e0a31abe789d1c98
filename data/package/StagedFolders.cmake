cmake_policy(VERSION 3.25)
# Runs after cpack has staged the packages' files and before it packs them.
# Folders an install makes on the way take the installer's umask away from
# their 0755; a package's folders are 0755 whatever umask it was built under.
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
set(folders "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
foreach(path IN LISTS staged)
  if(IS_DIRECTORY "${path}" AND NOT IS_SYMLINK "${path}")
    list(APPEND folders "${path}")
  endif()
endforeach()
message(STATUS "staged folders made 0755 under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
file(CHMOD ${folders} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                                            WORLD_EXECUTE)
