#pragma once

#include <string_view>

#include "platform/base/result.h"

namespace platform {

// Writes every byte to `fd`, going on after interruptions and short writes;
// the error is the system's reason.
Status write_all(int fd, std::string_view bytes);

}  // namespace platform
