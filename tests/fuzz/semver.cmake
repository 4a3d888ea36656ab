# The parser is compiled into the fuzzer so that it gets the coverage
# instrumentation; the platform_semver library itself stays plain.
dazo_fuzzer(semver SOURCES semver_fuzzer.cc ${CMAKE_SOURCE_DIR}/platform/semver/semver.cc LIBS platform_base)
dazo_compiles_sources_of(semver_fuzzer platform_semver)
