#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/result.h"

namespace platform::runtime {

// Starts a detached thread. A thread that cannot start is fatal with
// fatal_prefix followed by the system's error text.
void spawn_detached(std::function<void()> body, const std::string& fatal_prefix = "failed to spawn thread");

// Runs body on a thread with an explicit stack size and waits for it; fails
// with the system error text when the thread cannot start.
Status run_with_stack(std::size_t stack_bytes, std::function<void()> body);

// Names the calling thread (the kernel keeps 15 characters).
void set_current_thread_name(const std::string& name);

}  // namespace platform::runtime
