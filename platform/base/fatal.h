#pragma once

#include <string_view>

namespace platform {

// A programming error or a broken constant: the message goes to standard error
// and the whole process aborts at once, on whatever thread this runs.
[[noreturn]] void fatal(std::string_view message);

}  // namespace platform
