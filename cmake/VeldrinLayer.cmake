# The core layers, lowest first: each links and includes only the layers before it. The windows
# (app/) and the command line (cli/) stand on all of them; LayerIncludes checks the includes.
set(VELDRIN_LAYERS settings link sim node plan)
# Tables of plain data, header-only, that every layer may link: the parameter table of node/,
# from which the simulated node below it takes its codes and defaults.
set(VELDRIN_TABLES veldrin_params)

# The headers given, reachable as "folder/Name.h" only from what links `target`: each gets a
# one-line forwarding header under the build tree, and that tree is the target's include path.
# So a layer that includes a header of a library it does not link fails to compile.
function(veldrin_export_headers target scope)
  set(root ${CMAKE_BINARY_DIR}/exports/${target})
  set(wanted "")
  foreach(hdr ${ARGN})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${hdr})
    set(fwd ${root}/${rel})
    get_filename_component(fwd_dir ${fwd} DIRECTORY)
    # Relative, so the forwarders are the same in every checkout and ccache shares its objects.
    file(RELATIVE_PATH back ${fwd_dir} ${hdr})
    file(CONFIGURE OUTPUT ${fwd} CONTENT "#include \"${back}\"\n" @ONLY)
    list(APPEND wanted ${fwd})
  endforeach()
  # A header removed from its folder no longer answers through a forwarder left behind.
  file(GLOB_RECURSE present ${root}/*.h)
  foreach(old ${present})
    if(NOT old IN_LIST wanted)
      file(REMOVE ${old})
    endif()
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# One core layer: every .cpp of the folder except those named, as a static library that
# exports its own headers and links the layers below it (LIBS).
function(veldrin_layer name)
  cmake_parse_arguments(L "" "" "EXCLUDE;LIBS" ${ARGN})
  string(REGEX REPLACE "^veldrin_" "" own ${name})
  list(FIND VELDRIN_LAYERS ${own} own_at)
  if(own_at LESS 0)
    message(FATAL_ERROR "${name}: ${own} is not among the layers ${VELDRIN_LAYERS}")
  endif()
  foreach(lib ${L_LIBS})
    if(lib IN_LIST VELDRIN_TABLES)
      continue()
    endif()
    if(lib MATCHES "^veldrin_(.+)$")
      list(FIND VELDRIN_LAYERS ${CMAKE_MATCH_1} lib_at)
      if(lib_at LESS 0 OR NOT lib_at LESS own_at)
        message(FATAL_ERROR "${name} links ${lib}, which is not a layer below ${own} "
                            "(lowest first: ${VELDRIN_LAYERS})")
      endif()
    endif()
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(x ${L_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${x}.cpp)
    list(REMOVE_ITEM hdrs ${CMAKE_CURRENT_SOURCE_DIR}/${x}.h)
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_link_libraries(${name} PUBLIC ${L_LIBS})
    veldrin_export_headers(${name} PUBLIC ${hdrs})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${L_LIBS})
    veldrin_export_headers(${name} INTERFACE ${hdrs})
  endif()
endfunction()
