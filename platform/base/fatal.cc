#include "platform/base/fatal.h"

#include <cstdlib>
#include <string>

#include "platform/base/log.h"

namespace platform {

void fatal(std::string_view message, std::source_location where) {
  std::string line(message);
  line += "\n  at ";
  line += where.file_name();
  line += ':';
  line += std::to_string(where.line());
  line.push_back('\n');
  // One write so the line cannot interleave with another thread's output.
  write_to_stderr(line);
  std::abort();
}

}  // namespace platform
