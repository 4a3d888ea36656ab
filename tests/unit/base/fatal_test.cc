#include "platform/base/fatal.h"

#include <gtest/gtest.h>

#include <thread>

TEST(FatalDeathTest, WritesMessageAndAborts) {
  EXPECT_DEATH(platform::fatal("broken constant: x"), "broken constant: x");
}

TEST(FatalDeathTest, AbortsTheWholeProcessFromAnyThread) {
  EXPECT_DEATH(
      {
        std::thread t([] { platform::fatal("from a worker"); });
        t.join();
      },
      "from a worker");
}
