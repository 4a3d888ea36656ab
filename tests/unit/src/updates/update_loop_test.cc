#include "src/updates/update_loop.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/task_runtime.h"

namespace {

using namespace dazo_desktop::updates;
using namespace std::chrono_literals;

// A clock the test moves: attempts take the time the test gives them and the
// sleep advances it by the interval it was asked for.
struct Timeline {
  std::mutex mutex;
  std::condition_variable changed;
  std::chrono::seconds now{0};
  std::vector<std::string> events;
  std::vector<std::chrono::seconds> attempt_starts;
  std::thread::id attempt_thread, sleep_thread;

  void record(std::string event) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(event));
    changed.notify_all();
  }
  template <class Pred>
  bool wait_for(Pred pred) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, 60s, pred);
  }
};

// Stands for a sleep that outlasts the test; it touches nothing of the test.
[[noreturn]] void park_forever() {
  for (;;) std::this_thread::sleep_for(1h);
}

TEST(UpdateLoop, AttemptsStartAtOnceThenAnIntervalAfterEachOneEnded) {
  // Leaked on purpose: a parked sleep thread still holds the rounds.
  auto* runtime = new platform::runtime::TaskRuntime(1);
  auto* timeline = new Timeline;
  const std::chrono::seconds durations[] = {7s, 250s, 3s};
  std::atomic<int> attempts{0};

  run_update_rounds(
      *runtime,
      [&, timeline] {
        int n = attempts.fetch_add(1);
        {
          std::lock_guard lock(timeline->mutex);
          timeline->attempt_starts.push_back(timeline->now);
          timeline->now += durations[n];
          timeline->attempt_thread = std::this_thread::get_id();
        }
        timeline->record("attempt");
      },
      [timeline](std::chrono::seconds interval) {
        {
          std::lock_guard lock(timeline->mutex);
          if (timeline->attempt_starts.size() == 3) {
            timeline->events.push_back("parked");
            timeline->sleep_thread = std::this_thread::get_id();
            timeline->changed.notify_all();
          } else {
            timeline->now += interval;
          }
        }
        if (timeline->sleep_thread != std::thread::id()) park_forever();
        timeline->record("sleep " + std::to_string(interval.count()));
      });

  ASSERT_TRUE(
      timeline->wait_for([&] { return !timeline->events.empty() && timeline->events.back() == "parked"; }));
  std::lock_guard lock(timeline->mutex);
  EXPECT_EQ(timeline->events, (std::vector<std::string>{"attempt", "sleep 21600", "attempt", "sleep 21600",
                                                        "attempt", "parked"}));
  EXPECT_EQ(timeline->attempt_starts,
            (std::vector<std::chrono::seconds>{0s, 7s + 21600s, 7s + 250s + 43200s}));
  EXPECT_NE(timeline->sleep_thread, timeline->attempt_thread);
}

TEST(UpdateLoop, TheSleepLeavesTheWorkersFree) {
  auto* runtime = new platform::runtime::TaskRuntime(1);  // one worker; leaked with the parked sleep
  auto* timeline = new Timeline;
  run_update_rounds(
      *runtime, [timeline] { timeline->record("attempt"); },
      [timeline](std::chrono::seconds) {
        timeline->record("sleeping");
        park_forever();
      });
  ASSERT_TRUE(timeline->wait_for([&] { return timeline->events.size() == 2; }));
  // The only worker still takes other tasks while the loop sleeps.
  runtime->spawn([timeline] { timeline->record("other task"); });
  ASSERT_TRUE(timeline->wait_for([&] { return timeline->events.size() == 3; }));
  EXPECT_EQ(timeline->events.back(), "other task");
}

std::atomic<int> signals_seen{0};
void count_signal(int) { signals_seen.fetch_add(1); }

TEST(UpdateIntervalSleep, SignalsDoNotShortenIt) {
  struct sigaction action {
  }, old{};
  action.sa_handler = count_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: each signal interrupts the sleep
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

  std::atomic<bool> done{false};
  std::chrono::steady_clock::duration slept{};
  std::thread sleeper([&] {
    auto start = std::chrono::steady_clock::now();
    update_interval_sleep(2s);
    slept = std::chrono::steady_clock::now() - start;
    done = true;
  });
  const pthread_t target = sleeper.native_handle();
  while (!done) {
    pthread_kill(target, SIGUSR1);
    std::this_thread::sleep_for(50ms);
  }
  sleeper.join();
  sigaction(SIGUSR1, &old, nullptr);

  EXPECT_GE(slept, 2s);
#if !defined(__SANITIZE_THREAD__)
  // ThreadSanitizer holds a signal back until the thread next enters code it
  // watches and merges those of one kind, so under it the count says nothing
  // about how often the sleep was cut; the length above still holds.
  EXPECT_GT(signals_seen.load(), 3);
#endif
}

}  // namespace
