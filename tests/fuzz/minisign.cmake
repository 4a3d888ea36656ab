# The parsers are compiled into the fuzzer so that they get the coverage
# instrumentation; the platform_updater library itself stays plain.
set(updater_dir ${CMAKE_SOURCE_DIR}/platform/services/updater)
dazo_fuzzer(minisign
  SOURCES minisign_fuzzer.cc ${updater_dir}/base64.cc ${updater_dir}/minisign.cc ${updater_dir}/sodium_init.cc
  LIBS platform_base PkgConfig::SODIUM)
dazo_compiles_sources_of(minisign_fuzzer platform_updater)
