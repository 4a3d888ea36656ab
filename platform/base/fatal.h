#pragma once

#include <source_location>
#include <string_view>

namespace platform {

// A programming error or a broken constant: the message goes to standard error,
// followed by a line naming the place of the call, and the whole process
// aborts at once, on whatever thread this runs.
[[noreturn]] void fatal(std::string_view message,
                        std::source_location where = std::source_location::current());

}  // namespace platform
