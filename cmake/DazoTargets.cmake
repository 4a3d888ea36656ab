# Adds every direct subdirectory of DIR that has a CMakeLists.txt, in name order,
# so modules can be added without touching a shared list.
function(dazo_add_subdirectories dir)
  file(GLOB children LIST_DIRECTORIES true "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${child}" AND EXISTS "${child}/CMakeLists.txt")
      add_subdirectory("${child}")
    endif()
  endforeach()
endfunction()

# dazo_unit_test(NAME SOURCES a.cc b.cc LIBS lib1 lib2 [LABELS unit gtk] [DEPENDS target])
# Label "unit" runs without a display; "gtk", "dbus" and "e2e" need Xvfb / a bus.
function(dazo_unit_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS;DEPENDS" ${ARGN})
  if(NOT T_LABELS)
    set(T_LABELS unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  dazo_use_test_headers(${name})
  target_compile_definitions(${name} PRIVATE
    DAZO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    DAZO_BINARY_DIR="${CMAKE_BINARY_DIR}"
    DAZO_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
  if(DAZO_SANITIZE)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/leak_check_at_end.cc)
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  gtest_discover_tests(${name} PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 120)
endfunction()
