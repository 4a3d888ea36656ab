#pragma once

#include <filesystem>
#include <string>

#include "platform/base/result.h"

namespace dazo_device {

// The whole content of a file as bytes, or the system's text for the errno of
// the failed open or read.
platform::Result<std::string> read_whole_file(const std::filesystem::path& path);

}  // namespace dazo_device
