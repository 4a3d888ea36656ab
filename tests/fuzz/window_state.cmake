# The window-state file beside the preferences: whatever is in it when the
# shell starts. The reader is compiled in so that it carries the instrumentation.
dazo_fuzzer(window_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_state_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/platform/services/window_state/window_state_file.cc
    ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(window_state_fuzzer platform_window_state_file platform_json_intake)
