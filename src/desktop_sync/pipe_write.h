#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/base/result.h"

namespace dazo_desktop::desktop_sync {

// Writes all of the bytes to a pipe. A reader that has gone away is an error
// ("Broken pipe"), never a SIGPIPE: the signal is held back for this thread
// during the write and a pending one it raised is consumed.
// With a limit the descriptor is made non-blocking and a reader that has not
// taken all of the bytes within it is an error too. With a non-blocking
// `discard` descriptor (the reader's standard error), what it holds is read
// away while the write waits, so a reader that writes there before it reads
// cannot stall either side.
platform::Status write_all_without_sigpipe(int fd, std::string_view bytes,
                                           std::optional<std::chrono::milliseconds> limit = std::nullopt,
                                           int discard = -1);

// One write of what a non-blocking pipe takes now, with SIGPIPE held back the
// same way: the number of bytes taken (0 when the pipe is full), or the error.
platform::Result<std::size_t> write_without_sigpipe(int fd, std::string_view bytes);

}  // namespace dazo_desktop::desktop_sync
