#pragma once

#include <chrono>
#include <functional>

#include "platform/app/app.h"
#include "platform/runtime/task_runtime.h"

namespace dazo_desktop::updates {

// Counted from the end of one attempt to the start of the next.
inline constexpr std::chrono::seconds kUpdateInterval{21600};

// Sleeps the calling thread for `interval` on the monotonic clock (time spent
// suspended does not count), resuming with the time left after a signal.
void update_interval_sleep(std::chrono::seconds interval);

using IntervalSleep = std::function<void(std::chrono::seconds)>;

// Runs `attempt` at once, then `sleep(kUpdateInterval)`, then the next
// attempt, for as long as the process lives, all on the blocking pool: neither
// the transfers nor the sleep ever occupy a worker.
void run_update_rounds(platform::runtime::TaskRuntime& runtime, std::function<void()> attempt,
                       IntervalSleep sleep);

// The application's update loop: run_update_check in those rounds. Detached.
void update_loop(platform::app::App& app);

}  // namespace dazo_desktop::updates
