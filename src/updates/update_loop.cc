#include "src/updates/update_loop.h"

#include <time.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "src/updates/update_check.h"

namespace dazo_desktop::updates {
namespace {

struct Rounds {
  platform::runtime::TaskRuntime& runtime;
  std::function<void()> attempt;
  IntervalSleep sleep;
};

// The attempt runs on the blocking pool too: a feed that answers slowly must
// never hold a worker the device commands need.
void next_round(const std::shared_ptr<Rounds>& rounds) {
  rounds->runtime.spawn_blocking([rounds] {
    rounds->attempt();
    rounds->runtime.spawn_blocking([rounds] {
      rounds->sleep(kUpdateInterval);
      next_round(rounds);
    });
  });
}

}  // namespace

void update_interval_sleep(std::chrono::seconds interval) {
  timespec left{static_cast<time_t>(interval.count()), 0};
  // A relative sleep returns the time left when a signal cuts it short.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &left, &left) == EINTR) {
  }
}

void run_update_rounds(platform::runtime::TaskRuntime& runtime, std::function<void()> attempt,
                       IntervalSleep sleep) {
  next_round(std::make_shared<Rounds>(Rounds{runtime, std::move(attempt), std::move(sleep)}));
}

void update_loop(platform::app::App& app) {
  run_update_rounds(
      app.runtime(), [&app] { run_update_check(app); }, update_interval_sleep);
}

}  // namespace dazo_desktop::updates
