# The applications as installed (component "applications"): each one a
# bundle in one folder, /opt/Printers/Varnholt/Applications/<Name>.app with
# Contents/Info.plist and Contents/MacOS/<program>; a command in /usr/bin
# that is a link to the bundle's program (which finds its bundle, and the
# bundles beside it, from its real path); and, for an application a user
# starts from the desktop's menu, a desktop entry in
# /usr/share/applications (checked with desktop-file-validate where it is
# installed).
#
# The shared libraries of ours the programs need (LIBRARIES) go once into
# the folder's Frameworks, which the programs find from their own place, as
# they find the frameworks there (trv_applications_rpath). A desktop entry
# names its icon, the command's name, whose picture data/icons holds
# (installed into the hicolor theme); every command has its manual page in
# data/man.
#
# trv_install_application(TARGET BUNDLE <Name> IDENTIFIER <id> COMMAND <cmd>
#                         [LIBRARIES <target>...] [CORE_COMPATIBILITY <value>]
#                         [DESKTOP_NAME <text> DESKTOP_COMMENT <text>])
# CORE_COMPATIBILITY: the Info.plist's "CoreCompatibility", which the task
# bundles an application loads must carry too.
set(TRV_APPLICATIONS_INSTALL_DIR /opt/Printers/Varnholt/Applications)
# Where the device-access library reads its data and plug-ins (below
# TRV_SERVICES_ROOT when that is set, as the tests set it): its library file
# and schemas, the device descriptions, and the address plug-ins.
set(TRV_SI_RESOURCES_DIR /usr/share/trv/services)
set(TRV_SI_DESCRIPTIONS_DIR "/usr/share/trv/cia/Device Descriptions")
set(TRV_SI_ADDRESS_PLUGINS_DIR /usr/lib/trv/cia/URI)
find_program(TRV_DESKTOP_FILE_VALIDATE desktop-file-validate)
include(TRVLinkClosure)

# The frameworks of ours, each a bundle whose code is
# <Name>.framework/Contents/MacOS/<Name> (the library has no "lib" name):
# in the build tree each in its own folder, installed for the applications
# in their Frameworks folder.
set(TRV_FRAMEWORKS Core TRVDeviceModel TRVServicesInterface qvpdm)

# trv_applications_rpath(<target> <folder>): <target>, installed for the
# applications into <folder>, finds the applications' Frameworks folder and
# each framework's code folder in it from its own folder ($ORIGIN).
function(trv_applications_rpath target folder)
  file(RELATIVE_PATH up "${folder}" ${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks)
  string(REGEX REPLACE "/$" "" up "${up}")
  set(frameworks "$ORIGIN")
  if(up)
    string(APPEND frameworks "/${up}")
  endif()
  set(rpath ${frameworks})
  foreach(framework ${TRV_FRAMEWORKS})
    list(APPEND rpath ${frameworks}/${framework}.framework/Contents/MacOS)
  endforeach()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${rpath}")
endfunction()

# At the end of the configuration, every program and library that links a
# framework (directly or through the libraries it links) gets the
# framework's folder in its run path in the build tree: a library without a
# "lib" name is not one whose folder CMake adds itself. Being CMake's own, it
# is replaced whole by the installed file's run path (INSTALL_RPATH).
function(trv_frameworks_build_rpath)
  trv_targets_in(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY)$")
      continue()
    endif()
    trv_link_closure(${target} linked)
    set(folders)
    foreach(library IN LISTS linked)
      if(library IN_LIST TRV_FRAMEWORKS AND NOT library STREQUAL target)
        list(APPEND folders $<TARGET_FILE_DIR:${library}>)
      endif()
    endforeach()
    if(folders)
      set_property(TARGET ${target} APPEND PROPERTY BUILD_RPATH ${folders})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL trv_frameworks_build_rpath)

# trv_add_bundle(TARGET BUNDLE <folder>/<Name>.<extension> SOURCES file... [LIBS lib...]
#                INFO_PLIST file [HIDDEN] [RESOURCES folder] [INSTALL <installed bundle>])
# A plug-in bundle an application loads (a task bundle, the supplies tool's
# plug-in): <Name>.<extension>/Contents/{Info.plist, MacOS/<Name>,
# Resources/} in BUNDLE of the build tree, its library <Name> built from
# SOURCES and linked to LIBS. INFO_PLIST is configured (@ONLY) with the
# caller's variables; HIDDEN keeps every symbol not marked for export
# inside (a task's code, of which each bundle keeps its own copy);
# RESOURCES, a folder, is copied whole. INSTALL: installed there as well
# (component applications), finding the applications' frameworks
# (trv_applications_rpath).
function(trv_add_bundle target)
  cmake_parse_arguments(B "HIDDEN" "BUNDLE;INFO_PLIST;RESOURCES;INSTALL" "SOURCES;LIBS" ${ARGN})
  if(B_UNPARSED_ARGUMENTS OR NOT B_BUNDLE OR NOT B_SOURCES OR NOT B_INFO_PLIST)
    message(FATAL_ERROR "trv_add_bundle(${target}): BUNDLE, SOURCES and INFO_PLIST are required "
                        "(unknown: ${B_UNPARSED_ARGUMENTS})")
  endif()
  cmake_path(GET B_BUNDLE STEM name)
  add_library(${target} MODULE ${B_SOURCES})
  target_compile_options(${target} PRIVATE ${TRV_WARNINGS})
  target_link_libraries(${target} PRIVATE ${B_LIBS})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX "" OUTPUT_NAME ${name}
                        LIBRARY_OUTPUT_DIRECTORY "${B_BUNDLE}/Contents/MacOS")
  if(B_HIDDEN)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  endif()
  configure_file(${B_INFO_PLIST} "${B_BUNDLE}/Contents/Info.plist" @ONLY)
  if(B_RESOURCES)
    file(GLOB_RECURSE resources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${B_RESOURCES}
         ${CMAKE_CURRENT_SOURCE_DIR}/${B_RESOURCES}/*)
    foreach(resource ${resources})
      configure_file("${B_RESOURCES}/${resource}" "${B_BUNDLE}/Contents/Resources/${resource}" COPYONLY)
    endforeach()
  endif()
  if(B_INSTALL)
    set(permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    trv_applications_rpath(${target} "${B_INSTALL}/Contents/MacOS")
    install(TARGETS ${target} LIBRARY DESTINATION "${B_INSTALL}/Contents/MacOS" PERMISSIONS ${permissions}
            COMPONENT applications)
    install(FILES "${B_BUNDLE}/Contents/Info.plist" DESTINATION "${B_INSTALL}/Contents" PERMISSIONS ${permissions}
            COMPONENT applications)
    if(B_RESOURCES)
      install(DIRECTORY ${B_RESOURCES}/ DESTINATION "${B_INSTALL}/Contents/Resources" FILE_PERMISSIONS ${permissions}
              COMPONENT applications)
    endif()
  endif()
endfunction()

function(trv_install_application target)
  cmake_parse_arguments(A "" "BUNDLE;IDENTIFIER;COMMAND;DESKTOP_NAME;DESKTOP_COMMENT;CORE_COMPATIBILITY" "LIBRARIES"
                        ${ARGN})
  set(compatibility "")
  if(A_CORE_COMPATIBILITY)
    set(compatibility "\t<key>CoreCompatibility</key>\n\t<string>${A_CORE_COMPATIBILITY}</string>\n")
  endif()
  set(bundle ${TRV_APPLICATIONS_INSTALL_DIR}/${A_BUNDLE}.app)
  trv_applications_rpath(${target} ${bundle}/Contents/MacOS)
  get_property(installed GLOBAL PROPERTY TRV_APPLICATION_LIBRARIES)
  foreach(library IN LISTS A_LIBRARIES)
    if(NOT library IN_LIST installed)
      set_property(GLOBAL APPEND PROPERTY TRV_APPLICATION_LIBRARIES ${library})
      trv_applications_rpath(${library} ${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks)
      install(TARGETS ${library} LIBRARY DESTINATION ${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks
              COMPONENT applications NAMELINK_SKIP)
    endif()
  endforeach()
  set(program $<TARGET_FILE_NAME:${target}>)
  set(staged ${CMAKE_CURRENT_BINARY_DIR}/${target}-install)
  file(GENERATE OUTPUT ${staged}/Info.plist CONTENT
"<?xml version=\"1.0\" encoding=\"UTF-8\"?>
<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">
<plist version=\"1.0\">
<dict>
\t<key>CFBundleExecutable</key>
\t<string>${program}</string>
\t<key>CFBundleIdentifier</key>
\t<string>${A_IDENTIFIER}</string>
\t<key>CFBundleName</key>
\t<string>${A_BUNDLE}</string>
\t<key>CFBundlePackageType</key>
\t<string>APPL</string>
\t<key>CFBundleVersion</key>
\t<string>${PROJECT_VERSION}</string>
${compatibility}</dict>
</plist>
")
  install(TARGETS ${target} RUNTIME DESTINATION ${bundle}/Contents/MacOS COMPONENT applications)
  install(FILES ${staged}/Info.plist DESTINATION ${bundle}/Contents COMPONENT applications)
  # The command's manual page (data/man; gzip -9n: the same bytes every time).
  set(page ${PROJECT_SOURCE_DIR}/data/man/${A_COMMAND}.1)
  file(MAKE_DIRECTORY ${staged})
  execute_process(COMMAND gzip -9nc ${page} OUTPUT_FILE ${staged}/${A_COMMAND}.1.gz COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  install(FILES ${staged}/${A_COMMAND}.1.gz DESTINATION /usr/share/man/man1
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT applications)
  trv_install_link(LINK /usr/bin/${A_COMMAND} TO ${bundle}/Contents/MacOS/${program} COMPONENT applications)
  if(A_DESKTOP_NAME)
    set(entry ${staged}/${A_COMMAND}.desktop)
    file(WRITE ${entry}
"[Desktop Entry]
Type=Application
Name=${A_DESKTOP_NAME}
Comment=${A_DESKTOP_COMMENT}
Exec=${A_COMMAND}
Icon=${A_COMMAND}
Terminal=false
Categories=Settings;HardwareSettings;Printing;
")
    if(TRV_DESKTOP_FILE_VALIDATE)
      execute_process(COMMAND ${TRV_DESKTOP_FILE_VALIDATE} ${entry} RESULT_VARIABLE invalid OUTPUT_VARIABLE why
                      ERROR_VARIABLE why)
      if(invalid)
        message(FATAL_ERROR "${entry}: ${why}")
      endif()
    endif()
    install(FILES ${entry} DESTINATION /usr/share/applications COMPONENT applications)
    install(FILES ${PROJECT_SOURCE_DIR}/data/icons/${A_COMMAND}.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
            PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT applications)
  endif()
endfunction()
