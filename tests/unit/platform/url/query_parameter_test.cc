/*
 * Looks up one name in the query of an address with query_parameter() and compares the raw result,
 * still percent-encoded.
 */
#include "platform/url/query_parameter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using platform::url::query_parameter;

TEST(QueryParameter, FindsOnlyAPairOfExactlyThatNameInTheQuery) {
  struct Case {
    std::string_view address;
    // Empty optional when the name has no pair; an empty string when the pair is there with
    // nothing after the equals sign.
    std::optional<std::string_view> value;
  };
  // The first of several pairs wins, names match in full and by case, and the search stops at the
  // # sign.
  const Case cases[] = {
      {"ipc://localhost/cmd?document=ab12", "ab12"},
      {"ipc://localhost/cmd?x=1&document=ab12&y=2", "ab12"},
      {"ipc://localhost/cmd?document=first&document=second", "first"},
      {"ipc://localhost/cmd?document=", ""},
      {"ipc://localhost/cmd?document=a%20b", "a%20b"},
      {"ipc://localhost/cmd?document=ab12#document=cd34", "ab12"},
      {"ipc://localhost/cmd#?document=ab12", std::nullopt},
      {"ipc://localhost/cmd?xdocument=ab12", std::nullopt},
      {"ipc://localhost/cmd?documents=ab12", std::nullopt},
      {"ipc://localhost/cmd?document", std::nullopt},
      {"ipc://localhost/cmd?Document=ab12", std::nullopt},
      {"ipc://localhost/cmd?", std::nullopt},
      {"ipc://localhost/document=ab12", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(query_parameter(c.address, "document"), c.value) << c.address;
}

}  // namespace
