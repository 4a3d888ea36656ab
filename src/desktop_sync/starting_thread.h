#pragma once

#include <functional>

namespace dazo_desktop::desktop_sync {

// Runs `start` on the one thread kept for starting sidecars and returns once
// it has run; one start at a time. A new process begins on the CPU of the
// thread that started it, and the main loop, busy again at once, would share
// that CPU with the sidecar's own start-up; this thread does nothing else and
// sleeps as soon as the process is there.
void run_on_starting_thread(const std::function<void()>& start);

}  // namespace dazo_desktop::desktop_sync
