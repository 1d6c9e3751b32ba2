# Layers that the compiler holds us to. No target has the top of the tree on its include path:
# each one that others build on publishes its headers from a folder of its own in the build
# tree, which holds nothing but a link to its source folder (or to the few headers it names),
# and a target reaches that folder only by linking the target. So "link/usb_device.h" is found
# from a file of velmor8_control, which links velmor8_link, and not from one of velmor8_sim,
# which does not: there the compiler stops with "No such file or directory", and an arrow
# against the layers fails the build. CONTRIBUTING.md says how a new target states its layer.

set(VELMOR8_LAYERS_DIR ${PROJECT_BINARY_DIR}/layers)

# velmor8_layer(<target> [FOLDER <folder from the top>] [HEADERS <header>...])
#
# Publishes the headers of <target> as "<folder>/<header>": the whole folder (by default the
# one whose CMakeLists.txt this is), or only the HEADERS named, for a target that owns a part of
# a folder (a header-only table beside a library, a library that shares its folder). A
# library's headers go to whoever links it (PUBLIC, or INTERFACE for a header-only one); an
# executable's only to its own sources.
function(velmor8_layer target)
  cmake_parse_arguments(LAYER "" "FOLDER" "HEADERS" ${ARGN})
  if(LAYER_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "velmor8_layer(${target}): unknown arguments ${LAYER_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT LAYER_FOLDER)
    file(RELATIVE_PATH LAYER_FOLDER ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(source ${PROJECT_SOURCE_DIR}/${LAYER_FOLDER})
  set(stage ${VELMOR8_LAYERS_DIR}/${target})
  # Made afresh at every configure, so that a header taken off the list is out of reach at once.
  file(REMOVE_RECURSE ${stage})
  if(LAYER_HEADERS)
    foreach(header ${LAYER_HEADERS})
      if(NOT EXISTS ${source}/${header})
        message(FATAL_ERROR "velmor8_layer(${target}): ${LAYER_FOLDER}/${header} does not exist")
      endif()
      cmake_path(GET header PARENT_PATH subfolder)
      file(MAKE_DIRECTORY ${stage}/${LAYER_FOLDER}/${subfolder})
      file(CREATE_LINK ${source}/${header} ${stage}/${LAYER_FOLDER}/${header} SYMBOLIC)
    endforeach()
  else()
    cmake_path(GET LAYER_FOLDER PARENT_PATH parent)
    file(MAKE_DIRECTORY ${stage}/${parent})
    file(CREATE_LINK ${source} ${stage}/${LAYER_FOLDER} SYMBOLIC)
  endif()

  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  target_include_directories(${target} ${scope} ${stage})
  set_property(TARGET ${target} PROPERTY VELMOR8_LAYER ${LAYER_FOLDER})
endfunction()

# Every target defined in this folder and the folders below it.
function(velmor8_targets_below directory out)
  get_directory_property(targets DIRECTORY ${directory} BUILDSYSTEM_TARGETS)
  get_directory_property(subdirectories DIRECTORY ${directory} SUBDIRECTORIES)
  foreach(subdirectory ${subdirectories})
    velmor8_targets_below(${subdirectory} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Run once every target exists. Fails the configure when a target puts a folder of the source
# tree on an include path: that would open every header beneath it to everyone who links the
# target, past the layers. The build tree (which may lie inside the source tree) is allowed.
function(velmor8_check_layers)
  velmor8_targets_below(${PROJECT_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_INCLUDE_DIRECTORIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties INCLUDE_DIRECTORIES)
    endif()
    foreach(property ${properties})
      get_target_property(directories ${target} ${property})
      if(NOT directories)
        continue()
      endif()
      foreach(directory ${directories})
        string(FIND "${directory}/" "${PROJECT_BINARY_DIR}/" inBuild)
        string(FIND "${directory}/" "${PROJECT_SOURCE_DIR}/" inSource)
        if(inSource EQUAL 0 AND NOT inBuild EQUAL 0)
          message(FATAL_ERROR
            "${target} puts ${directory} on the include path, which opens the source tree past "
            "the layers: publish its headers with velmor8_layer(${target}) instead "
            "(CONTRIBUTING.md, \"Layers\").")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Writes the picture of the layers that docs/DESIGN.md shows, as a Mermaid flowchart, from the
# links that the targets declare: every library of the program and the programs and build
# tools built on them (not the tests, benchmarks and fuzz targets). An arrow points from a
# target to one it builds on; a dotted arrow is a link that the target's own headers do not
# pass on (PRIVATE). An arrow that a longer path already gives is left out.
function(velmor8_write_layer_picture file)
  velmor8_targets_below(${PROJECT_SOURCE_DIR} all)
  set(nodes)
  foreach(target ${all})
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    get_target_property(type ${target} TYPE)
    if(folder MATCHES "^(tests|bench|fuzz)(/|$)" OR type STREQUAL "UTILITY")
      continue()
    endif()
    list(APPEND nodes ${target})
  endforeach()
  list(SORT nodes)

  # The direct links between the nodes, and which of them are private.
  foreach(target ${nodes})
    get_target_property(type ${target} TYPE)
    get_target_property(public ${target} INTERFACE_LINK_LIBRARIES)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(declared ${public})
    else()
      get_target_property(declared ${target} LINK_LIBRARIES)
    endif()
    set(links_${target})
    set(private_${target})
    foreach(link ${declared})
      if(link IN_LIST nodes)
        list(APPEND links_${target} ${link})
        # An executable passes nothing on: only a library's links can be private.
        if(NOT type STREQUAL "EXECUTABLE" AND NOT link IN_LIST public)
          list(APPEND private_${target} ${link})
        endif()
      endif()
    endforeach()
  endforeach()

  # Everything each node reaches, directly or through other nodes.
  foreach(target ${nodes})
    set(reach ${links_${target}})
    set(frontier ${links_${target}})
    while(frontier)
      list(POP_FRONT frontier next)
      foreach(further ${links_${next}})
        if(NOT further IN_LIST reach)
          list(APPEND reach ${further})
          list(APPEND frontier ${further})
        endif()
      endforeach()
    endwhile()
    set(reach_${target} ${reach})
  endforeach()

  set(lines "flowchart BT")
  foreach(target ${nodes})
    string(REGEX REPLACE "^velmor8_" "" label ${target})
    get_target_property(folder ${target} VELMOR8_LAYER)
    if(NOT folder)
      get_target_property(folder ${target} SOURCE_DIR)
      file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${folder})
    endif()
    list(APPEND lines "  ${target}[\"${label}<br/>${folder}/\"]")
  endforeach()
  foreach(target ${nodes})
    set(shown ${links_${target}})
    list(SORT shown)
    foreach(link ${shown})
      set(implied FALSE)
      foreach(other ${links_${target}})
        if(NOT other STREQUAL link AND link IN_LIST reach_${other})
          set(implied TRUE)
        endif()
      endforeach()
      if(implied)
        continue()
      endif()
      if(link IN_LIST private_${target})
        list(APPEND lines "  ${target} -.-> ${link}")
      else()
        list(APPEND lines "  ${target} --> ${link}")
      endif()
    endforeach()
  endforeach()
  list(JOIN lines "\n" text)
  file(CONFIGURE OUTPUT ${file} CONTENT "${text}\n" @ONLY)
endfunction()
