#pragma once

#include <filesystem>
#include <string_view>

#include "platform/base/result.h"

namespace platform::services::single_instance {

// The directory that holds an application's instance endpoint for this user:
// $XDG_RUNTIME_DIR/<identifier>, or /tmp/<identifier>-<uid> when no runtime
// directory is set. It is created 0700 when missing and refused unless it is
// a real directory of this user with mode 0700, so no other user can reach
// the endpoint or put one of their own in its place.
Result<std::filesystem::path> instance_directory(std::string_view identifier);

// The ownership and mode check alone, without following a symbolic link.
Status check_private_directory(const std::filesystem::path& dir);

}  // namespace platform::services::single_instance
