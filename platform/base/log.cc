#include "platform/base/log.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

void write_to_stderr(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string log_text(std::string_view tag, std::string_view text) {
  std::string line;
  line.reserve(tag.size() + text.size() + 4);
  line += '[';
  line += tag;
  line += "] ";
  line += text;
  return line;
}

void log_line(std::string_view tag, std::string_view text) {
  std::string line = log_text(tag, text);
  line += '\n';
  write_to_stderr(line);
}

}  // namespace platform
