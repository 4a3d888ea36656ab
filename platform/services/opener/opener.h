#pragma once

#include <string_view>

#include "platform/base/result.h"

namespace platform::services::opener {

// Only these reach the desktop's default handler: a file, smb or custom-scheme
// link handed to the desktop can start programs.
bool is_openable_scheme(std::string_view scheme);

// Hands an address to the desktop's default handler for it. The address must
// parse and have an openable scheme; the parsed, serialized form is what is
// handed on, so control characters or NUL in the text never reach the handler.
Status open_url(std::string_view address);

}  // namespace platform::services::opener
