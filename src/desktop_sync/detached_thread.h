#pragma once

#include "platform/base/unique_fd.h"

namespace dazo_desktop::desktop_sync {

// The fatal message's start when a helper thread cannot be started.
inline constexpr const char* kThreadFailure = "[desktop] failed to start a thread";

// Reads the descriptor to its end on a detached thread, throws the bytes away
// and closes it: a child's pipe we do not want must still never fill and
// stall the child.
void discard_in_background(platform::UniqueFd fd);

}  // namespace dazo_desktop::desktop_sync
