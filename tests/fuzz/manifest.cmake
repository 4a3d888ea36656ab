dazo_fuzzer(manifest SOURCES manifest_fuzzer.cc LIBS platform_updater platform_semver)
# platform_updater is instrumented by minisign.cmake; the version parser here.
target_compile_options(platform_semver PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
