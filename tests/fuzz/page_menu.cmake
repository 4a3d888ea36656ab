# The menu item reader is compiled into the fuzzer so it gets the coverage
# instrumentation; the shell's bridge library itself stays plain.
dazo_fuzzer(page_menu SOURCES page_menu_fuzzer.cc ${CMAKE_SOURCE_DIR}/src/bridge/page_menu_reader.cc
  ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(page_menu_fuzzer dazo_bridge platform_json_intake)
