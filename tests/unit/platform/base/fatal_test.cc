#include "platform/base/fatal.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

TEST(FatalDeathTest, WritesMessageAndAborts) {
  EXPECT_DEATH(platform::fatal("broken constant: x"), "broken constant: x");
}

// The message comes first, exactly as given; the place of the call follows it.
TEST(FatalDeathTest, SaysWhereTheFailureArose) {
  const int line = __LINE__ + 1;
  EXPECT_DEATH(platform::fatal("broken constant: x"),
               "^broken constant: x\n  at [^\n]*tests/unit/platform/base/fatal_test\\.cc:" +
                   std::to_string(line) + "\n$");
}

TEST(FatalDeathTest, AbortsTheWholeProcessFromAnyThread) {
  EXPECT_DEATH(
      {
        std::thread t([] { platform::fatal("from a worker"); });
        t.join();
      },
      "from a worker");
}
