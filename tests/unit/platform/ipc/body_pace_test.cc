/*
 * Tests flow control for bodies read in steps. A pace turns an offset into the bytes that may
 * still go out, and the collection routes acknowledgements to a pace by web view and id.
 */
#include "platform/ipc/body_pace.h"

#include <gtest/gtest.h>

namespace platform::ipc {
namespace {

TEST(BodyPace, AllowsOnlySoMuchBeyondTheLastAcknowledgementWhichNeverGoesBack) {
  BodyPace pace(100);
  int wakes = 0;
  pace.set_wake([&] { ++wakes; });
  EXPECT_EQ(pace.allowance(0), 100u);
  EXPECT_EQ(pace.allowance(100), 0u);
  // Already past the limit gives zero; an unsigned subtraction would wrap.
  EXPECT_EQ(pace.allowance(150), 0u);
  pace.acknowledge(60);
  // 60 acknowledged plus a window of 100 allows up to 160, and 100 are already out.
  EXPECT_EQ(pace.allowance(100), 60u);
  EXPECT_EQ(wakes, 1);
  pace.acknowledge(30);  // late or replayed: changes nothing, wakes no one
  pace.acknowledge(60);
  EXPECT_EQ(pace.allowance(100), 60u);
  EXPECT_EQ(wakes, 1);
}

TEST(PacedBodies, AnAcknowledgementReachesOnlyAnOpenBodyOfTheSameWebView) {
  PacedBodies bodies;
  auto a = bodies.open(1, 10);
  auto b = bodies.open(1, 10);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.size(), 32u);

  EXPECT_FALSE(bodies.acknowledge(2, a.id, 10));  // another web view
  EXPECT_FALSE(bodies.acknowledge(1, "", 10));
  EXPECT_FALSE(bodies.acknowledge(1, a.id.substr(1), 10));
  EXPECT_EQ(a.pace->allowance(0), 10u);

  EXPECT_TRUE(bodies.acknowledge(1, a.id, 10));
  // 10 acknowledged plus the window of 10; the sibling body is unmoved.
  EXPECT_EQ(a.pace->allowance(0), 20u);
  EXPECT_EQ(b.pace->allowance(0), 10u);

  const std::string gone = a.id;
  a.pace.reset();  // the body was read through or dropped
  EXPECT_FALSE(bodies.acknowledge(1, gone, 20));
}

}  // namespace
}  // namespace platform::ipc
