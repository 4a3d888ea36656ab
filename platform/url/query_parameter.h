#pragma once

#include <optional>
#include <string_view>

namespace platform::url {

// The value of the first `name=value` pair in the query of `address`, as it is
// written there (not percent-decoded), or nothing when no pair has that exact
// name. The fragment is not part of the query.
std::optional<std::string_view> query_parameter(std::string_view address, std::string_view name);

}  // namespace platform::url
