# The step of a walk through a target's link closure that the precompiled
# headers' modules share (cmake/TRVQtPch.cmake, cmake/TRVStdPch.cmake).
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
