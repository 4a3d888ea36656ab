# The window-state file beside the preferences: whatever is in it when the
# shell starts. The reader is compiled in so that it carries the instrumentation.
dazo_fuzzer(window_state
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/window_state_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/platform/services/window_state/window_state_file.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
target_include_directories(window_state_fuzzer PRIVATE ${CMAKE_SOURCE_DIR})
