# Layers the build enforces. No target gets the source root as an include path;
# each module instead exposes its public headers through a tree of links in the
# build directory, at their usual path ("platform/ipc/args.h"), so a file can
# include only the headers of the targets it links. platform/ never links src/
# or device/, device/ never links src/ (dazo_check_layers), so a lower layer
# cannot include a higher one.

# Which layers a module of each layer may link. Other directories are not checked.
set(DAZO_LAYER_LINKS_platform platform)
set(DAZO_LAYER_LINKS_device platform device)
set(DAZO_LAYER_LINKS_src platform device src)

# dazo_module(<target> [PRIVATE_HEADERS a.h ...])
# Every header of the calling directory is public, except those named private.
# Where a directory builds several targets, a header beside a source (same
# name, .cc) is the target's that builds that source, and a header with no
# source of its name is the first target's. Call it after add_library or
# add_executable; an executable's headers are all private.
function(dazo_module target)
  cmake_parse_arguments(M "" "" "PRIVATE_HEADERS" ${ARGN})
  if(M_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dazo_module(${target}): unknown arguments ${M_UNPARSED_ARGUMENTS}")
  endif()
  set(dir "${CMAKE_CURRENT_SOURCE_DIR}")
  file(RELATIVE_PATH rel_dir "${CMAKE_SOURCE_DIR}" "${dir}")
  get_target_property(type ${target} TYPE)

  file(GLOB headers CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.h")
  file(GLOB dir_sources CONFIGURE_DEPENDS RELATIVE "${dir}" "${dir}/*.cc")
  get_target_property(own_sources ${target} SOURCES)
  if(NOT own_sources)
    set(own_sources)
  endif()
  set(own_stems)
  foreach(s IN LISTS own_sources)
    get_filename_component(stem "${s}" NAME_WLE)
    list(APPEND own_stems "${stem}")
  endforeach()
  set(dir_stems)
  foreach(s IN LISTS dir_sources)
    get_filename_component(stem "${s}" NAME_WLE)
    list(APPEND dir_stems "${stem}")
  endforeach()
  get_directory_property(first_module DAZO_FIRST_MODULE)
  if(NOT first_module)
    set(first_module ${target})
    set_directory_properties(PROPERTIES DAZO_FIRST_MODULE ${target})
  endif()

  foreach(h IN LISTS M_PRIVATE_HEADERS)
    if(NOT h IN_LIST headers)
      message(FATAL_ERROR "dazo_module(${target}): private header ${rel_dir}/${h} does not exist")
    endif()
  endforeach()

  set(public)
  set(private)
  foreach(h IN LISTS headers)
    get_filename_component(stem "${h}" NAME_WLE)
    if(h IN_LIST M_PRIVATE_HEADERS)
      list(APPEND private "${rel_dir}/${h}")
    elseif(stem IN_LIST dir_stems AND NOT stem IN_LIST own_stems)
      continue()
    elseif(NOT stem IN_LIST dir_stems AND NOT first_module STREQUAL target)
      continue()
    elseif(type STREQUAL "EXECUTABLE")
      list(APPEND private "${rel_dir}/${h}")
    else()
      list(APPEND public "${rel_dir}/${h}")
    endif()
  endforeach()

  set(public_tree "${CMAKE_BINARY_DIR}/include/${target}")
  set(private_tree "${CMAKE_BINARY_DIR}/include-private/${target}")
  _dazo_link_headers("${public_tree}" ${public})
  _dazo_link_headers("${private_tree}" ${private})

  if(type STREQUAL "INTERFACE_LIBRARY")
    if(private)
      message(FATAL_ERROR "dazo_module(${target}): an interface library has no private headers")
    endif()
    target_include_directories(${target} INTERFACE "${public_tree}")
  else()
    target_include_directories(${target} PUBLIC "${public_tree}" PRIVATE "${private_tree}")
  endif()

  string(REGEX MATCH "^[^/]+" layer "${rel_dir}")
  set_property(TARGET ${target} PROPERTY DAZO_LAYER "${layer}")
  set_property(GLOBAL APPEND PROPERTY DAZO_MODULES ${target})
  set_property(GLOBAL APPEND PROPERTY DAZO_MODULES_${layer} ${target})
  set_property(GLOBAL APPEND PROPERTY DAZO_PUBLIC_HEADERS_${layer} ${public})
  set_property(GLOBAL APPEND PROPERTY DAZO_PRIVATE_HEADERS ${private})
endfunction()

# Links are made anew on every configure, so a header that is removed or made
# private disappears from the tree. Paths are relative to the source root.
function(_dazo_link_headers tree)
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  foreach(h IN LISTS ARGN)
    get_filename_component(h_dir "${tree}/${h}" DIRECTORY)
    file(MAKE_DIRECTORY "${h_dir}")
    file(CREATE_LINK "${CMAKE_SOURCE_DIR}/${h}" "${tree}/${h}" SYMBOLIC)
  endforeach()
endfunction()

# The tests' own helpers (every header under tests/, at its path) for <target>.
function(dazo_use_test_headers target)
  set(tree "${CMAKE_BINARY_DIR}/include-tests")
  get_property(made GLOBAL PROPERTY DAZO_TEST_HEADERS_MADE)
  if(NOT made)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE "${CMAKE_SOURCE_DIR}" "${CMAKE_SOURCE_DIR}/tests/*.h")
    _dazo_link_headers("${tree}" ${headers})
    set_property(GLOBAL PROPERTY DAZO_TEST_HEADERS_MADE TRUE)
  endif()
  target_include_directories(${target} PRIVATE "${tree}")
endfunction()

# <target> compiles some sources of each <module> itself (a fuzzer, for its
# instrumentation), so it sees those modules' private headers too. It links
# their dependencies itself.
function(dazo_compiles_sources_of target)
  foreach(module IN LISTS ARGN)
    if(NOT TARGET ${module})
      message(FATAL_ERROR "dazo_compiles_sources_of(${target}): ${module} is not a target")
    endif()
    target_include_directories(${target} PRIVATE "${CMAKE_BINARY_DIR}/include/${module}"
                                                 "${CMAKE_BINARY_DIR}/include-private/${module}")
  endforeach()
endfunction()

# Fails the configure when a module links a module of a layer above its own.
# Call once, after every module is defined.
function(dazo_check_layers)
  get_property(modules GLOBAL PROPERTY DAZO_MODULES)
  set(wrong)
  foreach(m IN LISTS modules)
    get_target_property(layer ${m} DAZO_LAYER)
    if(NOT DEFINED DAZO_LAYER_LINKS_${layer})
      continue()
    endif()
    get_target_property(type ${m} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${m} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${m} LINK_LIBRARIES)
    endif()
    foreach(l IN LISTS links)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
      if(NOT TARGET "${l}")
        continue()
      endif()
      get_target_property(other_layer ${l} DAZO_LAYER)
      if(other_layer AND NOT other_layer IN_LIST DAZO_LAYER_LINKS_${layer})
        list(APPEND wrong "${m} (${layer}/) links ${l} (${other_layer}/)")
      endif()
    endforeach()
  endforeach()
  if(wrong)
    list(JOIN wrong "\n  " text)
    message(FATAL_ERROR "A lower layer links a higher one:\n  ${text}")
  endif()
endfunction()
