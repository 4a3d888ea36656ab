#include "platform/base/fatal.h"

#include <cstdlib>
#include <string>

#include "platform/base/log.h"

namespace platform {

void fatal(std::string_view message, const char* file, unsigned line_number) {
  std::string line(message);
  line += "\n  at ";
  line += file;
  line += ':';
  line += std::to_string(line_number);
  line.push_back('\n');
  // One write so the line cannot interleave with another thread's output.
  write_to_stderr(line);
  std::abort();
}

}  // namespace platform
