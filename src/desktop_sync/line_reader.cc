#include "src/desktop_sync/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/base/text.h"

namespace dazo_desktop::desktop_sync {

platform::Result<std::optional<std::string>> LineReader::next_line() {
  std::string line;
  for (;;) {
    if (begin_ < end_) {
      const char* start = buffer_ + begin_;
      const void* newline = std::memchr(start, '\n', end_ - begin_);
      const std::size_t take =
          newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) + 1 : end_ - begin_;
      line.append(start, take);
      begin_ += take;
      if (newline) break;
    }
    const ssize_t n = ::read(fd_, buffer_, kBufferSize);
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
