# The JSON intake is compiled into the fuzzer so it gets the coverage
# instrumentation; the platform library itself stays plain.
dazo_fuzzer(json_intake SOURCES json_intake_fuzzer.cc ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS nlohmann_json::nlohmann_json)
target_include_directories(json_intake_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
