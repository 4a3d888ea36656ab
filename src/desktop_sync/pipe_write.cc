#include "src/desktop_sync/pipe_write.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <system_error>

#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {

platform::Status write_all_without_sigpipe(int fd, std::string_view bytes,
                                           std::optional<std::chrono::milliseconds> limit, int discard) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  const bool waits_here = limit || discard >= 0;
  if (waits_here) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);

  sigset_t sigpipe;
  sigemptyset(&sigpipe);
  sigaddset(&sigpipe, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &sigpipe, &previous);

  // A SIGPIPE already pending before the write is somebody else's; leave it.
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;

  int error = 0;
  bool timed_out = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (waits_here && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        int wait_ms = -1;
        if (limit) {
          const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
          if (left.count() <= 0) {
            timed_out = true;
            break;
          }
          wait_ms = static_cast<int>(left.count());
        }
        pollfd watched[2] = {{fd, POLLOUT, 0}, {discard, POLLIN, 0}};
        if (::poll(watched, discard >= 0 ? 2 : 1, wait_ms) < 0 && errno != EINTR) {
          error = errno;
          break;
        }
        if (discard >= 0 && watched[1].revents != 0 && discard_available(discard) == PipeLeft::ended)
          discard = -1;
        continue;
      }
      error = errno;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }

  if (error == EPIPE && !was_pending) {
    const timespec no_wait{};
    while (sigtimedwait(&sigpipe, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (timed_out) {
    return platform::make_error("the sidecar did not read its input within " +
                                std::to_string(std::chrono::ceil<std::chrono::seconds>(*limit).count()) +
                                " s");
  }
  if (error != 0) return platform::make_error(std::system_category().message(error));
  return {};
}

}  // namespace dazo_desktop::desktop_sync
