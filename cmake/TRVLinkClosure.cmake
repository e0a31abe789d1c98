# Walks through a target's link closure, which the precompiled headers'
# modules (cmake/TRVQtPch.cmake, cmake/TRVStdPch.cmake) and the frameworks'
# run paths (cmake/TRVApplications.cmake) share.
include_guard(GLOBAL)

# trv_append_linked_targets(<pending> <links>)
# Appends to the caller's list named `pending` the libraries that the
# entries of its list named `links` (a LINK_LIBRARIES or
# INTERFACE_LINK_LIBRARIES value) name: $<LINK_ONLY:x>, as
# target_link_libraries(PRIVATE) of a static library writes its link
# interface, as x; any other generator expression is left out. (The
# parameters' names are not those the callers pass, which they would hide.)
function(trv_append_linked_targets pending_name links_name)
  set(appended ${${pending_name}})
  foreach(link IN LISTS ${links_name})
    if(link MATCHES "^\\$<LINK_ONLY:([^>]+)>$")
      set(link ${CMAKE_MATCH_1})
    endif()
    if(NOT link MATCHES "\\$<")
      list(APPEND appended ${link})
    endif()
  endforeach()
  set(${pending_name} ${appended} PARENT_SCOPE)
endfunction()

# trv_link_closure(<target> <out>)
# Every library `target` links, directly or through the libraries it links
# (followed through their link interfaces), `target` first: the tree's own
# targets and the names they link (an imported target such as Qt6::Widgets,
# a system library), which are not followed further.
function(trv_link_closure target out)
  set(seen)
  set(pending ${target})
  while(pending)
    list(POP_FRONT pending current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(NOT TARGET ${current} OR current MATCHES "::")
      continue()
    endif()
    get_target_property(imported ${current} IMPORTED)
    if(imported)
      continue()
    endif()
    set(links)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(value ${current} ${property})
      if(value)
        list(APPEND links ${value})
      endif()
    endforeach()
    trv_append_linked_targets(pending links)
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()
