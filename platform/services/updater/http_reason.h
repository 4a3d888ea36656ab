#pragma once

#include <string_view>

namespace platform::services::updater {

// The standard reason phrase of an HTTP status ("Not Found" for 404), or
// "Unknown Status" for a code without one.
std::string_view http_reason_phrase(long status);

}  // namespace platform::services::updater
