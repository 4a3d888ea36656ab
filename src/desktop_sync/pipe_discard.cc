#include "src/desktop_sync/pipe_discard.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "platform/runtime/threads.h"

namespace dazo_desktop::desktop_sync {
namespace {
constexpr std::size_t kSinkBytes = 8192;
constexpr int kReadsPerCall = 16;
}  // namespace

PipeLeft discard_available(int fd) {
  char sink[kSinkBytes];
  // A writer faster than this reader must not keep it here: what is left
  // waits for the next call.
  for (int reads = 0; reads < kReadsPerCall;) {
    const ssize_t n = ::read(fd, sink, sizeof sink);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      ++reads;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PipeLeft::more;
    return PipeLeft::ended;
  }
  return PipeLeft::more;
}

void discard_in_background(platform::UniqueFd fd) {
  if (!fd) return;
  auto drain = [fd = std::make_shared<platform::UniqueFd>(std::move(fd))] {
    char sink[kSinkBytes];
    for (;;) {
      const ssize_t n = ::read(fd->get(), sink, sizeof sink);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      break;
    }
    fd->reset();
  };
  platform::runtime::spawn_detached(std::move(drain), kThreadFailure);
}

}  // namespace dazo_desktop::desktop_sync
