#include "platform/base/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace platform {

void fatal(std::string_view message, std::source_location where) {
  std::string line(message);
  line += "\n  at ";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line.push_back('\n');
  // One write so the line cannot interleave with another thread's output.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  std::abort();
}

}  // namespace platform
