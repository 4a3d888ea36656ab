# The run-time options of the sanitizer builds. ctest reads the generated file
# before it starts any test, so every test process (unit binaries, fuzz
# replays, and the shell the e2e harness starts) runs with them, and a plain
# `ctest` in that build directory checks the same as `./dev test`.
function(dazo_sanitizer_test_environment)
  set(supp "${CMAKE_SOURCE_DIR}/tests/sanitizers")
  set(lines "")
  if(DAZO_SANITIZE)
    # The shell leaves through _exit and runs the leak check itself just before.
    # Allocation stacks are unwound from debug data: GLib and the toolkit keep
    # no frame pointers, and a leak's stack must show whose code asked.
    string(APPEND lines
      "set(ENV{ASAN_OPTIONS} \"detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=1:detect_stack_use_after_return=0\")\n"
      "set(ENV{LSAN_OPTIONS} \"suppressions=${supp}/lsan.supp:print_suppressions=0\")\n"
      "set(ENV{UBSAN_OPTIONS} \"print_stacktrace=1:halt_on_error=1\")\n")
  endif()
  if(DAZO_SANITIZE_THREAD)
    # GIO loads its modules (TLS, settings) at run time and may unload them,
    # which a called_from_lib line does not survive. So: settings from memory,
    # no dconf module in the process; and no reports of lock misuse, which for
    # GLib's recursive locks, taken inside ignored GLib and released by the
    # TLS module, are an artefact of ignoring half of the pair.
    string(APPEND lines
      "set(ENV{TSAN_OPTIONS} \"suppressions=${supp}/tsan.supp:print_suppressions=0:second_deadlock_stack=1:report_mutex_bugs=0\")\n"
      "set(ENV{GSETTINGS_BACKEND} memory)\n")
  endif()
  if(lines STREQUAL "")
    return()
  endif()
  # Sanitized shells run some times slower; the e2e harness skips the few tests
  # that drive a dialog with fixed pauses (the plain build runs them).
  string(APPEND lines "set(ENV{DAZO_E2E_SLOWDOWN} 8)\n")
  set(file "${CMAKE_BINARY_DIR}/sanitizer_environment.cmake")
  file(WRITE "${file}" "${lines}")
  set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY TEST_INCLUDE_FILES "${file}")
endfunction()
