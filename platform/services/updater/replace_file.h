#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/base/result.h"

namespace platform::services::updater {

// Puts `bytes` in place of the regular file `target` so that, whatever fails
// or however the process dies, the path holds either the whole old file or
// the whole new one: a temporary file beside it (same file system) is
// written, flushed and given the old permission bits, renamed over the
// target, and the directory is flushed. On failure the temporary file is
// removed and the target is untouched.
Status replace_file(const std::string& target, std::span<const std::uint8_t> bytes);

}  // namespace platform::services::updater
