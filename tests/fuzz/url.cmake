# The parser is compiled into the fuzzer so that it gets the coverage
# instrumentation; the platform_url library itself stays plain.
set(url_dir ${CMAKE_SOURCE_DIR}/platform/url)
dazo_fuzzer(url
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/url_fuzzer.cc
    ${url_dir}/file_path.cc
    ${url_dir}/host.cc
    ${url_dir}/idna.cc
    ${url_dir}/parser.cc
    ${url_dir}/percent_encode.cc
    ${url_dir}/url.cc
  LIBS platform_base PkgConfig::ICU)
dazo_compiles_sources_of(url_fuzzer platform_url)
