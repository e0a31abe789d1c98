# The installed driver stands alone: the program, the device plug-in and the
# project's shared libraries they load all lie inside the installed bundle,
#   <bundle>/Contents/MacOS/PlatterlineDriver, PlatterlineJob, platterline-classic (and the start
#   program Platterline, which needs none of them)
#   <bundle>/Contents/Frameworks/lib*.so
#   <bundle>/Contents/PlugIns/DMFInfo.bundle/Contents/MacOS/DMFInfo
# and each finds the libraries through a search path relative to its own
# folder ($ORIGIN), never through the build tree. Component platterline-driver,
# as the bundle's data and the ServerBin links.
#
# The suite's Debian packages, from one build tree:
#   cmake --build <build> --target package      (or: cd <build> && cpack)
# writes <build>/platterline-driver_<version>_<arch>.deb (component
# platterline-driver: what CUPS runs, the command filter's bundle with it) and
# <build>/platterline-applications_<version>_<arch>.deb (component
# applications: the Qt applications, their tools and the device model they
# load), each with its debug package (.ddeb).

set(trv_bundle_rel_frameworks Contents/Frameworks)
set(trv_installed_frameworks ${TRV_INSTALLED_BUNDLE}/${trv_bundle_rel_frameworks})
# The shared libraries the program and the plug-in need at run time; the
# package test checks that nothing else of the build tree is asked for.
set(TRV_PACKAGED_LIBRARIES trvutils CoreFoundation CoreServices PrintCore objcruntime)

set(trv_library_permissions OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(trv_program_permissions OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set_target_properties(${TRV_PACKAGED_LIBRARIES} PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(Platterline PlatterlineJob PROPERTIES INSTALL_RPATH "$ORIGIN/../Frameworks")
# Contents/PlugIns/DMFInfo.bundle/Contents/MacOS -> Contents/Frameworks
set_target_properties(DMFInfo PROPERTIES INSTALL_RPATH "$ORIGIN/../../../../Frameworks")

install(TARGETS ${TRV_PACKAGED_LIBRARIES}
        LIBRARY DESTINATION ${trv_installed_frameworks} PERMISSIONS ${trv_library_permissions}
        COMPONENT platterline-driver NAMELINK_SKIP)
install(TARGETS Platterline PlatterlineJob
        RUNTIME DESTINATION ${TRV_INSTALLED_BUNDLE}/Contents/MacOS PERMISSIONS ${trv_program_permissions}
        COMPONENT platterline-driver)
set_target_properties(platterline-classic PROPERTIES INSTALL_RPATH "$ORIGIN/../Frameworks")
install(TARGETS platterline-classic
        RUNTIME DESTINATION ${TRV_INSTALLED_BUNDLE}/Contents/MacOS PERMISSIONS ${trv_program_permissions}
        COMPONENT platterline-driver)
install(TARGETS DMFInfo
        LIBRARY DESTINATION ${TRV_INSTALLED_BUNDLE}/Contents/PlugIns/DMFInfo.bundle/Contents/MacOS
        PERMISSIONS ${trv_library_permissions}
        COMPONENT platterline-driver)

# Each package's copyright file and changelog (gzip -9n: the same bytes on
# every run), where Debian keeps a package's documents; the debug packages
# get theirs when CPack has made them (data/package/DebugPackages.cmake).
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
execute_process(COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/data/package/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/package/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/package/changelog)
foreach(pair platterline-driver:platterline-driver applications:platterline-applications)
  string(REPLACE ":" ";" pair ${pair})
  list(GET pair 0 component)
  list(GET pair 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/data/package/copyright ${PROJECT_BINARY_DIR}/package/changelog.gz
          DESTINATION /usr/share/doc/${package} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
          COMPONENT ${component})
endforeach()

# The packages: the driver's (with the command filter) and the
# applications', their programs and libraries stripped, their debug
# information in a second package each (<package>-dbgsym, a .ddeb found by
# build ID). Run-time library dependencies come from dpkg-shlibdeps over the
# packaged programs (the colour library, Qt and net-snmp among them); what
# they run rather than link is named: pdftoraster (the pre-filter of every
# job) and the scheduler for the driver, the scheduler's client library's
# tools and pkexec (the privileged helper) for the applications.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME platterline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Driver suite of the Varnholt Quenby disc printer")
set(CPACK_PACKAGE_CONTACT "Platterline driver maintainers <platterline-maintainers@varnholt.example>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL platterline-driver applications)
set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
set(CPACK_COMPONENT_PLATTERLINE-DRIVER_GROUP platterline-driver)
set(CPACK_COMPONENT_APPLICATIONS_GROUP platterline-applications)
set(CPACK_DEBIAN_PLATTERLINE-DRIVER_PACKAGE_NAME platterline-driver)
set(CPACK_DEBIAN_PLATTERLINE-APPLICATIONS_PACKAGE_NAME platterline-applications)
set(CPACK_COMPONENT_PLATTERLINE-DRIVER_DESCRIPTION
    "CUPS raster driver of the Varnholt Quenby disc printer
Prints disc labels on the Varnholt Quenby disc printer through CUPS: the
Platterline raster filter and driver program (PPD generation with the
model's media, quality and colour options, the disc's printable ring, the
printer's status and ink levels), the older platterline-classic program,
the device plug-in and the driver bundle with its colour profiles, and the
command filter of maintenance jobs.
Queues are made with lpadmin -m QVPlatterline://Varnholt_Quenby.
Everything but the links in CUPS' ServerBin lies in
/opt/Printers/Varnholt/cups.")
set(CPACK_COMPONENT_PLATTERLINE-APPLICATIONS_DESCRIPTION
    "Utilities of the Varnholt Quenby disc printer
The applications of the disc printer: QV Printer Selector (finds the
printers and print queues and opens a printer's utility), QV Utility and
QV Utility Classic (status, ink levels and the disc printing settings of a
printer on USB or the network), the print dialog with the disc settings,
the launcher, the supplies tool qvSuppliesTool and the privileged helper,
with the device model and the printer model data they load.
The bundles lie in /opt/Printers/Varnholt/Applications; the commands in
/usr/bin and the desktop entries start them.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(trv_installed_applications_frameworks ${TRV_APPLICATIONS_INSTALL_DIR}/Frameworks)
get_filename_component(trv_installed_filter_frameworks ${TRV_INSTALLED_BUNDLE} DIRECTORY)
set(trv_installed_filter_frameworks ${trv_installed_filter_frameworks}/CommandFilter.bundle/Contents/Frameworks)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${trv_installed_frameworks} ${trv_installed_filter_frameworks}
    ${trv_installed_filter_frameworks}/Core.framework/Contents/MacOS
    ${trv_installed_filter_frameworks}/TRVDeviceModel.framework/Contents/MacOS
    ${trv_installed_applications_frameworks}
    ${trv_installed_applications_frameworks}/Core.framework/Contents/MacOS
    ${trv_installed_applications_frameworks}/TRVDeviceModel.framework/Contents/MacOS
    ${trv_installed_applications_frameworks}/TRVServicesInterface.framework/Contents/MacOS
    ${trv_installed_applications_frameworks}/qvpdm.framework/Contents/MacOS)
set(CPACK_DEBIAN_PLATTERLINE-DRIVER_PACKAGE_DEPENDS "cups-daemon, cups-filters-core-drivers | cups-filters")
set(CPACK_DEBIAN_PLATTERLINE-APPLICATIONS_PACKAGE_DEPENDS "cups-client")
set(CPACK_DEBIAN_PLATTERLINE-APPLICATIONS_PACKAGE_RECOMMENDS "pkexec, platterline-driver")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# CPack's debug packages name its staging folder in their md5sums and carry
# no copyright file or changelog: mended once they are made.
# Every package's archive members get one mode, whatever the packager's umask.
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/data/package/DebugPackages.cmake
                             ${PROJECT_SOURCE_DIR}/data/package/MemberModes.cmake)
# The folders are 0755 whatever the packager's umask.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/data/package/StagedFolders.cmake)
# The install rules name absolute folders: staged through DESTDIR.
set(CPACK_SET_DESTDIR ON)
# The project prefix is not made in the package: every rule names its folder.
set(CPACK_INSTALL_PREFIX /opt)
set(CPACK_PACKAGING_INSTALL_PREFIX /opt)
# The same bytes from the same tree: file times are the last commit's
# (or SOURCE_DATE_EPOCH's, when cpack runs with it set).
execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
                OUTPUT_VARIABLE trv_package_epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT trv_package_epoch MATCHES "^[0-9]+$")
  set(trv_package_epoch 0)
endif()
file(WRITE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake
     "if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})\n  set(ENV{SOURCE_DATE_EPOCH} ${trv_package_epoch})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)
