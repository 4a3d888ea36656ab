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

#include "platform/base/unique_fd.h"
#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {

namespace {

// Holds SIGPIPE back for this thread while it lives; a SIGPIPE that its
// writes raised is consumed at the end, one pending before is left alone.
class SigpipeHeld {
 public:
  SigpipeHeld() {
    sigemptyset(&sigpipe_);
    sigaddset(&sigpipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &sigpipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHeld() {
    if (raised_ && !was_pending_) {
      const timespec no_wait{};
      while (sigtimedwait(&sigpipe_, nullptr, &no_wait) < 0 && errno == EINTR) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeld(const SigpipeHeld&) = delete;
  SigpipeHeld& operator=(const SigpipeHeld&) = delete;

  // Notes a write's error; EPIPE came with a signal.
  void saw(int error) { raised_ = raised_ || error == EPIPE; }

 private:
  sigset_t sigpipe_;
  sigset_t previous_;
  bool was_pending_ = false;
  bool raised_ = false;
};

}  // namespace

platform::Result<std::size_t> write_without_sigpipe(int fd, std::string_view bytes) {
  SigpipeHeld held;
  for (;;) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::size_t{0};
    const int error = errno;
    held.saw(error);
    return platform::make_error(std::system_category().message(error));
  }
}

platform::Status write_all_without_sigpipe(int fd, std::string_view bytes,
                                           std::optional<std::chrono::milliseconds> limit, int discard) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit.value_or(std::chrono::milliseconds(0));
  const bool waits_here = limit || discard >= 0;
  if (waits_here) platform::set_non_blocking(fd);

  SigpipeHeld held;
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
      held.saw(error);
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  if (timed_out) {
    return platform::make_error("the sidecar did not read its input within " +
                                std::to_string(std::chrono::ceil<std::chrono::seconds>(*limit).count()) +
                                " s");
  }
  if (error != 0) return platform::make_error(std::system_category().message(error));
  return {};
}

}  // namespace dazo_desktop::desktop_sync
