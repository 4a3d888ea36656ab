/*
 * Covers a value-or-error type in its forms: with a value, with no value, with the default error
 * and with a custom one. Small conversions at the return and at assignment are part of what is
 * checked.
 */
#include "platform/base/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

platform::Result<int> half(int n) {
  // The remainder of a negative odd number is -1, which also counts as odd here.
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
  // A unique_ptr cannot be copied, so this compiles only if an expiring result gives its value up.
  std::unique_ptr<int> p = std::move(r).value();
  EXPECT_EQ(*p, 7);
  platform::Status failed = platform::make_error("no");
  EXPECT_FALSE(failed.ok());
  EXPECT_TRUE(platform::Status().ok());
}

// An error type of a module's own, with a code beside its text.
struct Coded {
  int code;
  bool operator==(const Coded&) const = default;
};

TEST(Result, CarriesAnErrorTypeOfItsOwn) {
  platform::Result<std::string, Coded> refused = Coded{7};
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), Coded{7});
  platform::Result<void, Coded> failed = Coded{3};
  EXPECT_EQ(std::move(failed).error(), Coded{3});
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_TRUE((platform::Result<void, Coded>().ok()));
}

TEST(Result, ConvertsValuesToItsValueType) {
  platform::Result<std::string> made = "text";
  EXPECT_EQ(*made, "text");
  platform::Result<long> wide = platform::Result<int>(5);
  EXPECT_EQ(*wide, 5);
  // Widening int to long must carry the error across without touching a value.
  platform::Result<long> still_failed = platform::Result<int>(platform::make_error("odd"));
  EXPECT_EQ(still_failed.message(), "odd");
}

}  // namespace
