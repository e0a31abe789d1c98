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
# they find the frameworks there (TRV_APPLICATIONS_RPATH). A desktop entry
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
# From <Name>.app/Contents/MacOS: the Frameworks folder and each framework's
# code folder in it.
set(TRV_APPLICATIONS_RPATH "$ORIGIN/../../../Frameworks")
foreach(framework Core TRVDeviceModel TRVServicesInterface qvpdm)
  string(APPEND TRV_APPLICATIONS_RPATH ":$ORIGIN/../../../Frameworks/${framework}.framework/Contents/MacOS")
endforeach()

function(trv_install_application target)
  cmake_parse_arguments(A "" "BUNDLE;IDENTIFIER;COMMAND;DESKTOP_NAME;DESKTOP_COMMENT;CORE_COMPATIBILITY" "LIBRARIES"
                        ${ARGN})
  set(compatibility "")
  if(A_CORE_COMPATIBILITY)
    set(compatibility "\t<key>CoreCompatibility</key>\n\t<string>${A_CORE_COMPATIBILITY}</string>\n")
  endif()
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "${TRV_APPLICATIONS_RPATH}")
  get_property(installed GLOBAL PROPERTY TRV_APPLICATION_LIBRARIES)
  foreach(library IN LISTS A_LIBRARIES)
    if(NOT library IN_LIST installed)
      set_property(GLOBAL APPEND PROPERTY TRV_APPLICATION_LIBRARIES ${library})
      # The libraries they need in turn lie beside them (unless the library
      # is installed elsewhere too and already says where it finds them).
      get_target_property(rpath ${library} INSTALL_RPATH)
      if(NOT rpath)
        set_target_properties(${library} PROPERTIES INSTALL_RPATH "$ORIGIN")
      endif()
      install(TARGETS ${library} LIBRARY DESTINATION ${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks
              COMPONENT applications NAMELINK_SKIP)
      # A run path a linked library adds by a linker option (the device-access
      # framework's) is not one CMake rewrites at install: set it whole.
      get_target_property(type ${library} TYPE)
      if(type STREQUAL "SHARED_LIBRARY")
        install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks/$<TARGET_FILE_NAME:${library}>\"
                      NEW_RPATH \"\$ORIGIN\")" COMPONENT applications)
      endif()
    endif()
  endforeach()
  set(bundle ${TRV_APPLICATIONS_INSTALL_DIR}/${A_BUNDLE}.app)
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
  install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}${bundle}/Contents/MacOS/${program}\"
                NEW_RPATH \"${TRV_APPLICATIONS_RPATH}\")"
          COMPONENT applications)
  install(FILES ${staged}/Info.plist DESTINATION ${bundle}/Contents COMPONENT applications)
  # The command's manual page (data/man; gzip -9n: the same bytes every time).
  set(page ${PROJECT_SOURCE_DIR}/data/man/${A_COMMAND}.1)
  file(MAKE_DIRECTORY ${staged})
  execute_process(COMMAND gzip -9nc ${page} OUTPUT_FILE ${staged}/${A_COMMAND}.1.gz COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${page})
  install(FILES ${staged}/${A_COMMAND}.1.gz DESTINATION /usr/share/man/man1
          PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ COMPONENT applications)
  install(CODE "
    set(link \"\$ENV{DESTDIR}/usr/bin/${A_COMMAND}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}/usr/bin\")
    file(REMOVE \"\${link}\")
    file(CREATE_LINK \"${bundle}/Contents/MacOS/${program}\" \"\${link}\" SYMBOLIC)
    message(STATUS \"Installing: \${link}\")
  " COMPONENT applications)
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
