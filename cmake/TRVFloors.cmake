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
    "foundation|foundation"
    "devicemodel|devicemodel devicemodel/plugins"
    "usb|usbaccess dot4d"
    "jobsettings|jobsettings"
    "commandfilter|commandfilter"
    "selection|selection"
    "filterbase|driver/raster driver/frontend driver/io driver/dmf driver/status driver/devicestate"
    "model|driver/printerdb driver/printerinfo driver/pdl driver/defaults"
    "pipeline|driver/render driver/printerstatus"
    "rasterjob|driver/rasterjob driver/ppdgen"
    "legacydriver|legacydriver"
    "programs|driver/platterline"
    "applications|apps"
    "tools|tools bench data")
# Groups sharing a rank are one floor: they may link each other (but for
# TRV_NEVER). Rank of each group, in the order above.
set(TRV_FLOOR_RANKS
    platform 0 foundation 1 devicemodel 1 usb 1 jobsettings 2 commandfilter 2 selection 2 filterbase 3 model 4
    pipeline 5 rasterjob 6 legacydriver 7 programs 8 applications 8 tools 9)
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
# Links that never exist, whatever the floors: "from-groups|to-groups".
set(TRV_NEVER
    "usb|devicemodel"
    "filterbase model pipeline rasterjob|legacydriver"
    "commandfilter selection|model rasterjob"
    "pipeline|rasterjob")

# The targets of the project a target links (directly, to link or to take
# objects from), aliases resolved; imported ones are outside the floors.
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
  get_target_property(folder ${target} SOURCE_DIR)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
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
      if(NOT link_group OR link_group STREQUAL "none")
        continue()
      endif()
      trv_floor_rank(${link_group} link_rank)
      get_target_property(folder ${target} SOURCE_DIR)
      get_target_property(link_folder ${link} SOURCE_DIR)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
      file(RELATIVE_PATH link_folder ${PROJECT_SOURCE_DIR} ${link_folder})
      set(pair "${target} (${folder}, floor ${group}) links ${link} (${link_folder}, floor ${link_group})")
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
endfunction()
