/*
 * Checks single ownership of a raw value by counting releases: a recording function stands in the
 * place of the real one, and the tests compare the recorded order. The last test does the same
 * with real pipe descriptors.
 */
#include "platform/base/handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/base/unique_fd.h"

namespace {

// Global because the release function is a template argument and cannot carry captured state.
std::vector<int> g_released;
void record_release(int value) { g_released.push_back(value); }
using Counted = platform::Handle<int, record_release, -1>;

class HandleTest : public ::testing::Test {
 protected:
  // The list outlives each test, so it starts empty here.
  void SetUp() override { g_released.clear(); }
};

TEST_F(HandleTest, ReleasesOnceWhenItGoes) {
  { Counted h(7); }
  EXPECT_EQ(g_released, std::vector<int>{7});
  { Counted empty; }
  {
    Counted given_up(8);
    EXPECT_EQ(given_up.release(), 8);
    EXPECT_FALSE(given_up);
  }
  EXPECT_EQ(g_released, std::vector<int>{7});
}

TEST_F(HandleTest, MoveLeavesTheSourceEmpty) {
  Counted a(1);
  Counted b(std::move(a));
  EXPECT_FALSE(a.valid());
  EXPECT_EQ(b.get(), 1);
  Counted c(2);
  c = std::move(b);  // the one c held goes now, the moved one later
  EXPECT_FALSE(b.valid());
  EXPECT_EQ(g_released, std::vector<int>{2});
  // Moving onto itself must neither release 1 nor lose it.
  c = std::move(c);
  EXPECT_EQ(c.get(), 1);
  // Releases 1, and the empty reset then releases 3.
  c.reset(3);
  c.reset();
  EXPECT_EQ(g_released, (std::vector<int>{2, 1, 3}));
}

TEST_F(HandleTest, OutReleasesWhatWasHeld) {
  Counted h(4);
  *h.out() = 5;
  EXPECT_EQ(g_released, std::vector<int>{4});
  EXPECT_EQ(h.get(), 5);
}

TEST(UniqueFd, ClosesTheDescriptor) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  { platform::UniqueFd read_end(fds[0]), write_end(fds[1]); }
  for (int fd : fds) {
    // Cleared so that an old EBADF cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
    EXPECT_EQ(errno, EBADF);
  }
}

}  // namespace
