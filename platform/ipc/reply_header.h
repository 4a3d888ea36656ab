#pragma once

#include <cstddef>
#include <string_view>

namespace platform::ipc {

// The response header in which a short JSON answer comes as well as in the
// body: the bridge settles a call from it as soon as the response begins,
// without waiting for the body to end.
inline constexpr const char* kReplyHeader = "X-Ipc-Reply";
inline constexpr size_t kReplyHeaderBytes = 4096;

// Whether the answer goes in the header as it is: short, and printable ASCII
// only, which a header value carries unchanged.
constexpr bool fits_reply_header(std::string_view json_text) {
  if (json_text.empty() || json_text.size() > kReplyHeaderBytes) return false;
  for (char c : json_text)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

}  // namespace platform::ipc
