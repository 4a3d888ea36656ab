# A command body as the page posts it: JSON arguments (or raw bytes) read
# through the bridge's argument readers. The readers are compiled in so that
# they carry the instrumentation.
dazo_fuzzer(ipc_args
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ipc_args_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/platform/ipc/args.cc
    ${CMAKE_SOURCE_DIR}/platform/ipc/channel.cc
    ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
  LIBS platform_ipc platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(ipc_args_fuzzer platform_ipc platform_json_intake)
