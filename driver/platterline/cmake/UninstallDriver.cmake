# Removes what `cmake --install <build> --component platterline-driver` put
# in place (DESTDIR as for the install): the links CUPS runs the drivers
# by, when they still name the installed program, and the driver bundle,
# with the vendor folders above it once they are empty, and the package's
# documents.
#   cmake -DBUNDLE=<installed bundle> -DSERVERBIN=<CUPS ServerBin> -P UninstallDriver.cmake
if(NOT BUNDLE OR NOT SERVERBIN)
  message(FATAL_ERROR "UninstallDriver.cmake needs -DBUNDLE=... and -DSERVERBIN=...")
endif()
foreach(pair driver/QVPlatterline=PlatterlineDriver filter/Platterline=Platterline
             filter/platterline-classic=platterline-classic)
  string(REPLACE "=" ";" pair "${pair}")
  list(GET pair 0 link)
  list(GET pair 1 program)
  set(program "${BUNDLE}/Contents/MacOS/${program}")
  set(path "$ENV{DESTDIR}${SERVERBIN}/${link}")
  if(IS_SYMLINK "${path}")
    file(READ_SYMLINK "${path}" target)
    if(target STREQUAL program)
      file(REMOVE "${path}")
      message(STATUS "Removed: ${path}")
    else()
      message(STATUS "Left alone: ${path} (it names ${target})")
    endif()
  endif()
endforeach()
set(folder "$ENV{DESTDIR}${BUNDLE}")
if(IS_DIRECTORY "${folder}")
  file(REMOVE_RECURSE "${folder}")
  message(STATUS "Removed: ${folder}")
endif()
# <vendor>/cups and <vendor>, when nothing else is left in them.
foreach(level 1 2)
  get_filename_component(folder "${folder}" DIRECTORY)
  file(GLOB left "${folder}/*")
  if(left OR NOT IS_DIRECTORY "${folder}")
    break()
  endif()
  file(REMOVE_RECURSE "${folder}")
endforeach()
# The package's documents (copyright, changelog) and their folder.
set(folder "$ENV{DESTDIR}/usr/share/doc/platterline-driver")
if(IS_DIRECTORY "${folder}")
  file(REMOVE_RECURSE "${folder}")
  message(STATUS "Removed: ${folder}")
endif()
