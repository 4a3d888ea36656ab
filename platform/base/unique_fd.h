#pragma once

#include <unistd.h>

#include "platform/base/handle.h"

namespace platform {

inline void close_fd(int fd) { ::close(fd); }

// Owns one file descriptor and closes it when it goes away.
using UniqueFd = Handle<int, close_fd, -1>;

}  // namespace platform
