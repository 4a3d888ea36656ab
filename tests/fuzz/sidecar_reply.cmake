# The sidecar's output lines: one-shot replies and watch events. The parsing
# sources are compiled in here so that they carry the fuzzer's instrumentation.
set(SIDECAR_REPLY_DIR ${CMAKE_SOURCE_DIR}/src/desktop_sync)
dazo_fuzzer(sidecar_reply
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/sidecar_reply_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
    ${SIDECAR_REPLY_DIR}/sidecar_reply.cc
    ${SIDECAR_REPLY_DIR}/sync_event_line.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(sidecar_reply_fuzzer dazo_desktop_sync platform_json_intake)
