#pragma once

// Hooks for the sanitizer builds; in any other build they compile to nothing.

#if defined(__has_feature)
#if __has_feature(address_sanitizer) && !defined(__SANITIZE_ADDRESS__)
#define __SANITIZE_ADDRESS__ 1
#endif
#if __has_feature(thread_sanitizer) && !defined(__SANITIZE_THREAD__)
#define __SANITIZE_THREAD__ 1
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace platform::runtime {

// LeakSanitizer checks at exit(), which a process leaving through _exit never
// reaches: a report here is printed and the process goes on.
inline void check_leaks_before_exit() {
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_recoverable_leak_check();
#endif
}

// GLib's locks are futexes that ThreadSanitizer cannot see, so a job handed to
// another thread through GLib looks unsynchronised. The sender marks the hand-over
// just before GLib takes the job; the receiver marks it before touching the job.
inline void mark_hand_over([[maybe_unused]] void* job) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(job);
#endif
}

inline void mark_take_over([[maybe_unused]] void* job) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(job);
#endif
}

}  // namespace platform::runtime
