#pragma once

#include <string>
#include <string_view>

namespace platform::services::updater {

// Outside text as it may appear in a one-line diagnostic: in double quotes,
// control and non-ASCII bytes escaped, cut short when long.
std::string quote(std::string_view text);

}  // namespace platform::services::updater
