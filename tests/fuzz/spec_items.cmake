# The menu item reader is compiled into the fuzzer so it gets the coverage
# instrumentation; the shell's bridge library itself stays plain.
dazo_fuzzer(spec_items SOURCES spec_items_fuzzer.cc ${CMAKE_SOURCE_DIR}/src/bridge/spec_item.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
target_include_directories(spec_items_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
