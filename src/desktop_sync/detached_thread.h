#pragma once

#include <functional>

#include "platform/base/unique_fd.h"

namespace dazo_desktop::desktop_sync {

// Runs the body on a new unnamed thread that is never joined. A thread that
// cannot be started is fatal.
void start_detached_thread(std::function<void()> body);

// Reads the descriptor to its end on a detached thread, throws the bytes away
// and closes it: a child's pipe we do not want must still never fill and
// stall the child.
void discard_in_background(platform::UniqueFd fd);

}  // namespace dazo_desktop::desktop_sync
