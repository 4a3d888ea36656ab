#include "src/desktop_sync/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/text.h"
#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {

ssize_t LineReader::read_some() {
  // One wait for all the writer's descriptors: poll passes over those at -1.
  while (!writer_gone_ && (writer_ended_ >= 0 || discard_ >= 0)) {
    pollfd watched[3] = {{fd_, POLLIN, 0}, {writer_ended_, POLLIN, 0}, {discard_, POLLIN, 0}};
    if (::poll(watched, 3, -1) < 0) {
      if (errno != EINTR) return -1;
      continue;
    }
    if (watched[2].revents != 0 && discard_available(discard_) == PipeLeft::ended) discard_ = -1;
    if (watched[0].revents != 0) break;
    if (watched[1].revents != 0) {
      // Everything the writer wrote is in the pipe now; do not wait on
      // whoever else still holds it.
      writer_gone_ = true;
      ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    }
  }
  const ssize_t n = ::read(fd_, buffer_, kBufferSize);
  if (n < 0 && writer_gone_ && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return n;
}

platform::Result<std::optional<std::string>> LineReader::next_line() {
  too_long_ = false;
  std::string line;
  for (;;) {
    if (begin_ < end_) {
      const char* start = buffer_ + begin_;
      const void* newline = std::memchr(start, '\n', end_ - begin_);
      const std::size_t take =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1 : end_ - begin_;
      begin_ += take;
      if (skipping_) {
        skipping_ = newline == nullptr;
        continue;
      }
      if (line.size() + take > kMaxLine) {
        skipping_ = newline == nullptr;
        too_long_ = true;
        return platform::make_error("a line of output is longer than 16 MiB");
      }
      line.append(start, take);
      if (newline) break;
      continue;
    }
    const ssize_t n = read_some();
    if (n < 0) {
      if (errno == EINTR) continue;
      return platform::make_error(std::system_category().message(errno));
    }
    begin_ = 0;
    end_ = static_cast<std::size_t>(n);
    if (n == 0) {
      if (line.empty()) return std::optional<std::string>();
      break;
    }
  }
  if (!platform::is_valid_utf8(line)) return platform::make_error("stream did not contain valid UTF-8");
  return std::optional<std::string>(std::move(line));
}

}  // namespace dazo_desktop::desktop_sync
