#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace dazo_device {

// The whole content of a file as bytes, or the errno of the failed open or read.
std::variant<std::string, int> read_whole_file(const std::filesystem::path& path);

}  // namespace dazo_device
