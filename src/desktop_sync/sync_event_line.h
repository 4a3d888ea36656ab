#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace dazo_desktop::desktop_sync {

// The event value held by one line of a watch sidecar's output (valid UTF-8,
// with or without its line ending): any JSON value alone on the line. Empty
// for blank lines and lines that do not parse, which are skipped.
std::optional<nlohmann::json> parse_sync_event_line(std::string_view line);

}  // namespace dazo_desktop::desktop_sync
