#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

platform::Result<int> half(int n) {
  if (n % 2) return platform::make_error("odd");
  return n / 2;
}

TEST(Result, CarriesValueOrError) {
  auto ok = half(8);
  ASSERT_TRUE(ok.ok());
  EXPECT_EQ(*ok, 4);
  auto bad = half(3);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.message(), "odd");
}

TEST(Result, MovesOnlyValuesOut) {
  platform::Result<std::unique_ptr<int>> r(std::make_unique<int>(7));
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  platform::Status failed = platform::make_error("no");
  EXPECT_FALSE(failed.ok());
  EXPECT_TRUE(platform::Status().ok());
}

}  // namespace
