cmake_policy(VERSION 3.25)
# Run by CPack once the packages are made (CPACK_POST_BUILD_SCRIPTS): CPack
# gives each member of a package's ar archive (debian-binary, control.tar.*,
# data.tar.*) the mode its temporary file had, which follows the packager's
# umask. Each member's mode becomes 100644, as dpkg-deb writes it, so the
# package is the same bytes whatever umask it was made under.
set(ar_mode "100644  ")
file(WRITE ${CPACK_TOPLEVEL_DIRECTORY}/member-mode "${ar_mode}")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SIZE ${package} size)
  file(READ ${package} magic LIMIT 8)
  if(NOT magic STREQUAL "!<arch>\n")
    message(FATAL_ERROR "${package} is not an ar archive")
  endif()
  set(header 8)
  while(header LESS size)
    # name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n" 2
    file(READ ${package} fields OFFSET ${header} LIMIT 60)
    string(SUBSTRING "${fields}" 48 10 member_size)
    string(STRIP "${member_size}" member_size)
    string(SUBSTRING "${fields}" 58 2 end)
    if(NOT member_size MATCHES "^[0-9]+$" OR NOT end STREQUAL "`\n")
      message(FATAL_ERROR "${package}: no ar member header at ${header}")
    endif()
    math(EXPR mode_at "${header} + 40")
    execute_process(COMMAND dd if=${CPACK_TOPLEVEL_DIRECTORY}/member-mode of=${package} bs=1 seek=${mode_at}
                            conv=notrunc status=none COMMAND_ERROR_IS_FATAL ANY)
    math(EXPR header "${header} + 60 + ${member_size} + ${member_size} % 2")
  endwhile()
endforeach()
file(REMOVE ${CPACK_TOPLEVEL_DIRECTORY}/member-mode)
