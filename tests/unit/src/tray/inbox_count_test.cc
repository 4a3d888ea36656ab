/*
 * Checks that exchange_inbox_count reports a change just when the stored count really moves, first
 * step by step on one thread, then with eight threads racing on one atomic.
 */
#include "src/tray/inbox_count.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

namespace tray = dazo_desktop::tray;

TEST(InboxCount, OnlyAChangedCountReachesTheSurfaces) {
  std::atomic<int64_t> stored{0};
  // The steps depend on their order, as each starts from the value the last one stored. After 5, a
  // count of -2 is stored as 0, so the 0 that follows is no change.
  struct Step {
    int64_t count;
    bool changes;
    std::optional<int64_t> badge;
    int64_t stored_after;
  } steps[] = {
      {5, true, 5, 5},    // shown
      {5, false, {}, 5},  // same again: nothing
      {-2, true, {}, 0},  // below one removes the badge, stores 0
      {0, false, {}, 0},  // 0 after a negative: nothing
      {1, true, 1, 1},   {0, true, {}, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.count);
    auto change = tray::exchange_inbox_count(stored, s.count);
    EXPECT_EQ(change.has_value(), s.changes);
    if (change) {
      EXPECT_EQ(change->badge, s.badge);
    }
    EXPECT_EQ(stored.load(), s.stored_after);
  }
}

TEST(InboxCount, OfRacingCallersWithOneCountOnlyOneSeesTheChange) {
  std::atomic<int64_t> stored{0};
  std::atomic<int> changes{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&] {
      // Of the 8000 calls, the one that replaces 0 with 7 may report. With a separate load and
      // store, several threads could see the 0.
      for (int round = 0; round < 1000; ++round)
        if (tray::exchange_inbox_count(stored, 7)) changes.fetch_add(1);
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(changes.load(), 1);
}

}  // namespace
