# The floors the folders build on (docs/floors.md), checked once every
# target is declared: a target may link a target of its own floor or of a
# floor below, never one above, and never across the pairs of TRV_NEVER.
# A finding stops the configuration with the two targets, their folders
# and their floors.

# Floors, bottom up: "name|folder folder ...". A target's floor is the one of
# the longest folder that holds its CMakeLists.txt; TRV_FLOOR_OF_TARGET puts
# a target by its name (before its folder). Test programs, fuzz targets and
# test-support libraries of a folder sit on its floor.
set(TRV_FLOORS
    "platform|platform"
    "appkit|platform/appkit"
    "foundation|foundation"
    "devicemodel|devicemodel devicemodel/plugins"
    "usb|usbaccess dot4d"
    "jobsettings|jobsettings"
    "commandfilter|commandfilter"
    "selection|selection"
    "filterbase|driver/raster driver/frontend driver/io driver/dmf driver/status driver/devicestate driver/rasterjob/queueppd"
    "model|driver/printerdb driver/printerinfo driver/pdl driver/defaults"
    "pipeline|driver/render driver/printerstatus"
    "rasterjob|driver/rasterjob driver/ppdgen"
    "legacydriver|legacydriver"
    "programs|driver/platterline"
    "appcommon|apps/kldcommonlib"
    "appmodels|apps/printer-selector apps/utility-classic apps/qv-utility/model apps/qv-utility/threads"
    "appqt|apps/kldcommonlib/tasks apps/kldcommonlib/widgets"
    "applications|apps apps/printer-selector/window apps/utility-classic/window apps/utility-classic/tasks"
    "tools|tools bench data")
# Groups sharing a rank are one floor: they may link each other (but for
# TRV_NEVER). Rank of each group, in the order above.
set(TRV_FLOOR_RANKS
    platform 0 appkit 0 foundation 1 devicemodel 1 usb 1 jobsettings 2 commandfilter 2 selection 2 filterbase 3 model 4
    pipeline 5 rasterjob 6 legacydriver 7 programs 8 appcommon 8 appmodels 9 appqt 9 applications 10 tools 11)
# Targets whose floor is not their folder's, each for its reason.
set(TRV_FLOOR_OF_TARGET
    # The IEEE 1284 device-ID routines are platform code wherever their folder is.
    dmdeviceid platform
    # The run of a model's PPD updaters into the defaults' stores, and the
    # tests of both.
    driver_defaults rasterjob
    driver_defaults_tests rasterjob
    # The older program runs the driver program's modes (one page loop).
    platterline-classic programs
    # The tools' loader of a model's job is test support for the tools and
    # the older build's tests alike.
    trv_modeljob derived
    # The IO scheduler test's filter builds the connection chain from a
    # model's printer information, as the driver does.
    trv-io-test-filter model)
# Libraries assembled from object libraries of a higher floor, by one name
# ("library|part"): the shared utility library is foundation's objects and
# job settings' (jobsettings/CMakeLists.txt).
set(TRV_FLOOR_ASSEMBLED "trvutils|trvutils_jobsettings")
# The test-support libraries of testsupport/ sit on the highest floor of what
# they link: a test may use one only from that floor up.
set(TRV_DERIVED_FLOOR_FOLDERS testsupport)
# Links that never exist, whatever the floors: "from-groups|to-groups". Qt's
# modules (the imported Qt6:: targets) count as the group "qt", which only
# this list names: Qt stays in the applications and their layer
# platform/appkit, out of the applications' Qt-free common core and models.
set(TRV_NEVER
    "usb|devicemodel"
    "filterbase model pipeline rasterjob|legacydriver"
    "commandfilter selection|model rasterjob"
    "pipeline|rasterjob"
    "platform foundation devicemodel usb jobsettings commandfilter selection filterbase model pipeline rasterjob legacydriver programs appcommon appmodels tools|qt appkit appqt"
    "appqt|appmodels"
    "appcommon appmodels appqt applications|model pipeline rasterjob legacydriver")
# The folders whose sources' and headers' includes are checked too
# (scripts/check-floor-includes.py): a header of a higher floor or of a
# pair of TRV_NEVER, or Qt's, is refused as a link is.
set(TRV_FLOOR_INCLUDES_CHECKED apps)
find_program(TRV_PYTHON3 python3 REQUIRED)

# The targets of the project a target links (directly, to link or to take
# objects from), aliases resolved, and the Qt modules it links; other
# imported targets are outside the floors.
function(trv_floor_links target out)
  set(items)
  foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES SOURCES)
    get_target_property(values ${target} ${property})
    foreach(value ${values})
      if(NOT property STREQUAL "SOURCES" OR value MATCHES "TARGET_OBJECTS")
        list(APPEND items "${value}")
      endif()
    endforeach()
  endforeach()
  set(links)
  foreach(item ${items})
    string(REGEX MATCHALL "[A-Za-z0-9_.+-]+(::[A-Za-z0-9_.+-]+)?" words "${item}")
    foreach(word ${words})
      # (Qt's imported targets are seen only in the folders that find Qt.)
      if(word MATCHES "^Qt6::" AND NOT word STREQUAL target)
        list(APPEND links ${word})
        continue()
      endif()
      if(NOT TARGET ${word})
        continue()
      endif()
      get_target_property(aliased ${word} ALIASED_TARGET)
      if(aliased)
        set(word ${aliased})
      endif()
      get_target_property(imported ${word} IMPORTED)
      if(NOT imported AND NOT word STREQUAL target)
        list(APPEND links ${word})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES links)
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# The folder of a target, relative to the tree: the folder of its
# CMakeLists.txt, or the folder below it that holds all its sources (a
# folder's CMakeLists.txt may declare the targets of its subfolders: the
# selector's windows in window/, QV Utility's model in model/).
function(trv_target_folder target out)
  get_target_property(folder ${target} SOURCE_DIR)
  get_target_property(sources ${target} SOURCES)
  set(common "")
  foreach(source ${sources})
    if(source MATCHES "\\$<")
      continue()
    endif()
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder} NORMALIZE)
    cmake_path(GET source PARENT_PATH parent)
    cmake_path(IS_PREFIX folder "${parent}" below)
    if(NOT below)
      set(common "")
      break()
    endif()
    if(common STREQUAL "")
      set(common ${parent})
    endif()
    cmake_path(IS_PREFIX common "${parent}" below)
    while(NOT below)
      cmake_path(GET common PARENT_PATH common)
      cmake_path(IS_PREFIX common "${parent}" below)
    endwhile()
  endforeach()
  if(NOT common STREQUAL "")
    set(folder ${common})
  endif()
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# The floor group of a target by its name or folder ("none" for the top folder's
# own targets, "derived" for the test-support folders).
function(trv_floor_group target out)
  list(FIND TRV_FLOOR_OF_TARGET ${target} at)
  math(EXPR odd "${at} % 2")
  if(NOT at EQUAL -1 AND odd EQUAL 0)
    math(EXPR at "${at} + 1")
    list(GET TRV_FLOOR_OF_TARGET ${at} group)
    set(${out} ${group} PARENT_SCOPE)
    return()
  endif()
  trv_target_folder(${target} folder)
  if(folder STREQUAL "")
    set(${out} none PARENT_SCOPE)
    return()
  endif()
  foreach(derived ${TRV_DERIVED_FLOOR_FOLDERS})
    if(folder STREQUAL derived OR folder MATCHES "^${derived}/")
      set(${out} derived PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(best "")
  set(best_length 0)
  foreach(floor ${TRV_FLOORS})
    string(REPLACE "|" ";" parts "${floor}")
    list(GET parts 0 group)
    list(GET parts 1 prefixes)
    string(REPLACE " " ";" prefixes "${prefixes}")
    foreach(prefix ${prefixes})
      string(LENGTH "${prefix}" length)
      if((folder STREQUAL prefix OR folder MATCHES "^${prefix}/") AND length GREATER best_length)
        set(best ${group})
        set(best_length ${length})
      endif()
    endforeach()
  endforeach()
  if(best STREQUAL "")
    message(FATAL_ERROR "Floors: the folder ${folder} (target ${target}) is on no floor: "
                        "add it to TRV_FLOORS in cmake/TRVFloors.cmake and to docs/floors.md")
  endif()
  set(${out} ${best} PARENT_SCOPE)
endfunction()

function(trv_floor_rank group out)
  list(FIND TRV_FLOOR_RANKS ${group} at)
  math(EXPR at "${at} + 1")
  list(GET TRV_FLOOR_RANKS ${at} rank)
  set(${out} ${rank} PARENT_SCOPE)
endfunction()

function(trv_check_floors)
  trv_targets_in(${PROJECT_SOURCE_DIR} targets)
  # Groups and links of every target first; a derived group takes the
  # highest group its links have (repeated until nothing changes, so a
  # test-support library on another one settles too).
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    trv_floor_group(${target} group)
    trv_floor_links(${target} links)
    set(group_${target} ${group})
    set(links_${target} ${links})
    list(APPEND checked ${target})
  endforeach()
  set(changed TRUE)
  while(changed)
    set(changed FALSE)
    foreach(target ${checked})
      if(NOT group_${target} STREQUAL "derived" AND NOT derived_${target})
        continue()
      endif()
      set(highest platform)
      trv_floor_rank(platform highest_rank)
      foreach(link ${links_${target}})
        set(link_group ${group_${link}})
        if(NOT link_group OR link_group STREQUAL "none" OR link_group STREQUAL "derived")
          continue()
        endif()
        trv_floor_rank(${link_group} rank)
        if(rank GREATER highest_rank)
          set(highest ${link_group})
          set(highest_rank ${rank})
        endif()
      endforeach()
      if(NOT group_${target} STREQUAL highest)
        set(derived_${target} TRUE)
        set(group_${target} ${highest})
        set(changed TRUE)
      endif()
    endforeach()
  endwhile()

  set(findings)
  foreach(target ${checked})
    set(group ${group_${target}})
    if(group STREQUAL "none")
      continue()
    endif()
    trv_floor_rank(${group} rank)
    foreach(link ${links_${target}})
      set(link_group ${group_${link}})
      if(link MATCHES "^Qt6::")
        set(link_group qt)
      endif()
      if(NOT link_group OR link_group STREQUAL "none")
        continue()
      endif()
      trv_target_folder(${target} folder)
      if(link_group STREQUAL "qt")
        set(link_rank -1)
        set(pair "${target} (${folder}, floor ${group}) links ${link}")
      else()
        trv_floor_rank(${link_group} link_rank)
        trv_target_folder(${link} link_folder)
        set(pair "${target} (${folder}, floor ${group}) links ${link} (${link_folder}, floor ${link_group})")
      endif()
      if("${target}|${link}" IN_LIST TRV_FLOOR_ASSEMBLED)
        continue()
      endif()
      if(link_rank GREATER rank)
        list(APPEND findings "  ${pair}: a higher floor")
        continue()
      endif()
      if(derived_${target})
        continue()
      endif()
      foreach(never ${TRV_NEVER})
        string(REPLACE "|" ";" parts "${never}")
        list(GET parts 0 from)
        list(GET parts 1 to)
        string(REPLACE " " ";" from "${from}")
        string(REPLACE " " ";" to "${to}")
        if(group IN_LIST from AND link_group IN_LIST to)
          list(APPEND findings "  ${pair}: never (${never})")
        endif()
      endforeach()
    endforeach()
  endforeach()
  if(findings)
    list(JOIN findings "\n" text)
    message(FATAL_ERROR "Floors: a target links above its floor (docs/floors.md, cmake/TRVFloors.cmake):\n${text}")
  endif()

  set(arguments --root ${PROJECT_SOURCE_DIR})
  foreach(floor ${TRV_FLOORS})
    string(REPLACE "|" ";" parts "${floor}")
    list(GET parts 0 group)
    list(GET parts 1 folders)
    trv_floor_rank(${group} rank)
    list(APPEND arguments --floor "${group}|${rank}|${folders}")
  endforeach()
  foreach(never ${TRV_NEVER})
    list(APPEND arguments --never "${never}")
  endforeach()
  foreach(derived ${TRV_DERIVED_FLOOR_FOLDERS})
    list(APPEND arguments --derived ${derived})
  endforeach()
  execute_process(COMMAND ${TRV_PYTHON3} ${PROJECT_SOURCE_DIR}/scripts/check-floor-includes.py ${arguments}
                          ${TRV_FLOOR_INCLUDES_CHECKED}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE text ERROR_VARIABLE text)
  if(failed)
    message(FATAL_ERROR "Floors: a source includes a header above its floor (docs/floors.md, "
                        "cmake/TRVFloors.cmake):\n${text}")
  endif()
endfunction()
