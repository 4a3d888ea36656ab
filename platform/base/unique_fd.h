#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "platform/base/handle.h"

namespace platform {

// Owns one file descriptor and closes it when it goes away. ::close itself is
// the release: an inline wrapper would be hidden in builds with hidden inline
// visibility, and so would every type holding a UniqueFd.
using UniqueFd = Handle<int, ::close, -1>;

// Makes reads and writes on the descriptor return at once instead of waiting.
inline void set_non_blocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace platform
