# trv_install_link(LINK <path> TO <path> COMPONENT <component>)
# Installs a symbolic link at LINK (an absolute path, under DESTDIR) that
# names TO, replacing whatever stood there. The folders it makes on the way
# are 0755 whatever the installer's umask (CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
# does not reach install(CODE)).
# Both paths may hold generator expressions.
function(trv_install_link)
  cmake_parse_arguments(L "" "LINK;TO;COMPONENT" "" ${ARGN})
  if(NOT L_LINK OR NOT L_TO OR NOT L_COMPONENT OR L_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "trv_install_link: LINK, TO and COMPONENT, nothing else")
  endif()
  install(CODE "
    set(link \"\$ENV{DESTDIR}${L_LINK}\")
    get_filename_component(folder \"\${link}\" DIRECTORY)
    set(missing)
    while(NOT EXISTS \"\${folder}\")
      list(PREPEND missing \"\${folder}\")
      get_filename_component(folder \"\${folder}\" DIRECTORY)
    endwhile()
    foreach(folder IN LISTS missing)
      file(MAKE_DIRECTORY \"\${folder}\")
      file(CHMOD \"\${folder}\" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                   WORLD_READ WORLD_EXECUTE)
    endforeach()
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${L_TO}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link} -> ${L_TO}\")
  " COMPONENT ${L_COMPONENT})
endfunction()
