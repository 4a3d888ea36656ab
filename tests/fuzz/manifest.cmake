# The reader is compiled into the fuzzer so that it gets the coverage
# instrumentation; the platform libraries themselves stay plain.
set(updater_dir ${CMAKE_SOURCE_DIR}/platform/services/updater)
dazo_fuzzer(manifest
  SOURCES manifest_fuzzer.cc ${updater_dir}/release_manifest.cc ${updater_dir}/quote.cc
          ${CMAKE_SOURCE_DIR}/platform/ipc/json_intake.cc
          ${CMAKE_SOURCE_DIR}/platform/semver/semver.cc
  LIBS platform_base PkgConfig::CURL nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(manifest_fuzzer platform_updater platform_semver platform_json_intake)
