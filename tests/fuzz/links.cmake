# Links from outside: the argument list of a launch (first or handed over)
# and the deep-link announcements, normalised into the addresses the shell
# routes. The rules are compiled in so that they carry the instrumentation.
dazo_fuzzer(links
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/links_fuzzer.cc
    ${CMAKE_SOURCE_DIR}/src/links/argument_rule.cc
    ${CMAKE_SOURCE_DIR}/src/links/deep_link_urls.cc
    ${CMAKE_SOURCE_DIR}/platform/services/deep_link/scheme_links.cc
  LIBS platform_url platform_base PkgConfig::GLIB nlohmann_json::nlohmann_json)
dazo_compiles_sources_of(links_fuzzer dazo_link_rules platform_scheme_links platform_glib)
