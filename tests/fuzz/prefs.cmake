# The preferences reader is compiled into the fuzzer so it gets the coverage
# instrumentation; the dazo_prefs library itself stays plain.
dazo_fuzzer(prefs SOURCES prefs_fuzzer.cc ${CMAKE_SOURCE_DIR}/src/state/prefs.cc
  ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS platform_base platform_paths nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(prefs_fuzzer dazo_prefs platform_json_intake)
