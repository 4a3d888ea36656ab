#include "src/desktop_sync/sync_event_line.h"

#include "platform/base/text.h"
#include "src/desktop_sync/json_value_text.h"

namespace dazo_desktop::desktop_sync {

std::optional<nlohmann::json> parse_sync_event_line(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = platform::trim_unicode_whitespace(line);
  if (line.empty()) return std::nullopt;
  return parse_json_value(line);
}

}  // namespace dazo_desktop::desktop_sync
