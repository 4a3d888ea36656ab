#pragma once

#include <cstdio>
#include <string>

namespace platform::services::tray {

// One line on standard error for what the user would otherwise not learn: why
// no icon shows.
inline void tray_log(const std::string& line) { std::fprintf(stderr, "[tray] %s\n", line.c_str()); }

}  // namespace platform::services::tray
