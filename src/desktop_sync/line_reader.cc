#include "src/desktop_sync/line_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/text.h"
#include "platform/base/unique_fd.h"
#include "src/desktop_sync/pipe_discard.h"

namespace dazo_desktop::desktop_sync {

ssize_t LineReader::read_some() {
  // One wait for both of the writer's pipes.
  while (!writer_gone_ && discard_ >= 0) {
    pollfd watched[2] = {{fd_, POLLIN, 0}, {discard_, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno != EINTR) return -1;
      continue;
    }
    if (watched[1].revents != 0 && discard_available(discard_) == PipeLeft::ended) discard_ = -1;
    if (watched[0].revents != 0) break;
  }
  const ssize_t n = ::read(fd_, buffer_, kBufferSize);
  if (n < 0 && writer_gone_ && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return n;
}

void LineReader::writer_has_ended() {
  if (writer_gone_) return;
  writer_gone_ = true;
  platform::set_non_blocking(fd_);
}

platform::Result<std::optional<std::string>> LineReader::next_line() {
  too_long_ = false;
  waiting_ = false;
  std::string line = std::move(partial_);
  partial_.clear();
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
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // A non-blocking descriptor with no whole line yet: kept for the next call.
        waiting_ = true;
        partial_ = std::move(line);
        return platform::make_error("no whole line yet");
      }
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
