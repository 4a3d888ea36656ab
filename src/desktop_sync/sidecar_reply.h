#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace dazo_desktop::desktop_sync {

// The line of the sidecar's output that answers a one-shot request: a JSON
// object with the member "ok". Only "ok", "data" and "/error/message" count.
struct SidecarReply {
  bool failed = false;                 // "ok" was exactly false
  nlohmann::json data;                 // null when absent
  std::optional<std::string> message;  // "/error/message" when it is a string

  // The reply held by one output line (valid UTF-8, line feed or not), or
  // empty when the line is not a reply and is to be skipped.
  static std::optional<SidecarReply> from_line(std::string_view line);

  // The data on success; on failure the sidecar's message, else "sync failed".
  platform::Result<nlohmann::json> outcome() &&;
};

}  // namespace dazo_desktop::desktop_sync
