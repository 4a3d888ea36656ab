# The JSON intake is compiled into the fuzzer so it gets the coverage
# instrumentation; the platform library itself stays plain.
dazo_fuzzer(json_intake SOURCES json_intake_fuzzer.cc ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(json_intake_fuzzer platform_json_intake)
