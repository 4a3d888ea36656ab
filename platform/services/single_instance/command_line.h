#pragma once

#include <string>
#include <vector>

namespace platform::services {

// The process's own argument list, program path first, exactly as the kernel
// holds it (/proc/self/cmdline): the bytes may be any but NUL.
std::vector<std::string> process_arguments();

}  // namespace platform::services
