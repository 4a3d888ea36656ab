# Mount table unescaping and line parsing. The sources are compiled into the
# fuzzer so that they carry its coverage instrumentation.
set(storage_dir ${CMAKE_SOURCE_DIR}/device/native/src/storage_backend)
dazo_fuzzer(mount
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/mount_fuzzer.cc
    ${storage_dir}/block_probe.cc
    ${storage_dir}/file_text.cc
    ${storage_dir}/mount_table.cc
    ${storage_dir}/volume.cc
    ${storage_dir}/volume_listing.cc
    ${CMAKE_SOURCE_DIR}/device/plugin/device_error.cc
  LIBS platform_base nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(mount_fuzzer device_storage_backend device_error)
