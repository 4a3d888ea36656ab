#include "platform/base/log.h"

#include <unistd.h>

#include "platform/base/write_all.h"

namespace platform {

void write_to_stderr(std::string_view bytes) { (void)write_all(STDERR_FILENO, bytes); }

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
