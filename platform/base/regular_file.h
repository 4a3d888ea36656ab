#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The whole content of a regular file (a link to one is followed), or empty
// when the path names anything else (a directory, a FIFO, a device), cannot
// be read, or holds more than max_bytes. Never blocks on a FIFO.
std::optional<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace platform
