dazo_fuzzer(semver SOURCES semver_fuzzer.cc LIBS platform_semver)
# Coverage feedback needs the parser itself instrumented, not only the harness.
target_compile_options(platform_semver PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
