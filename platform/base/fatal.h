#pragma once

#include <string_view>

namespace platform {

// A programming error or a broken constant: the message goes to standard error,
// followed by a line naming the place of the call, and the whole process
// aborts at once, on whatever thread this runs. The place is filled in at the
// call site (std::source_location needs a builtin that clang 14 lacks).
[[noreturn]] void fatal(std::string_view message, const char* file = __builtin_FILE(),
                        unsigned line = __builtin_LINE());

}  // namespace platform
