#pragma once

#include "platform/base/unique_fd.h"

namespace dazo_desktop::desktop_sync {

// The fatal message's start when a helper thread cannot be started.
inline constexpr const char* kThreadFailure = "[desktop] failed to start a thread";

// What reading a non-blocking pipe away found.
enum class PipeLeft { more, ended };

// Reads what a non-blocking descriptor holds now (up to 128 KiB a call) and
// throws it away, through a small buffer on the stack: ended at end of file or
// on an error, more while the writer may still write or more is held.
PipeLeft discard_available(int fd);

// Reads the descriptor to its end on a detached thread, throws the bytes away
// and closes it: a child's pipe we do not want must still never fill and
// stall the child.
void discard_in_background(platform::UniqueFd fd);

}  // namespace dazo_desktop::desktop_sync
