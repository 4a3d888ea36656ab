#pragma once

#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace platform::url::detail {

// The host parser: input is the raw host text of a URL (not percent-decoded);
// opaque is true for a URL whose scheme is not special. Gives the serialized host.
platform::Result<std::string> parse_host(std::string_view input, bool opaque);

}  // namespace platform::url::detail
