dazo_fuzzer(minisign SOURCES minisign_fuzzer.cc LIBS platform_updater)
# Coverage feedback needs the parsers themselves instrumented, not only the harness.
target_compile_options(platform_updater PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
