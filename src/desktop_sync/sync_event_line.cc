#include "src/desktop_sync/sync_event_line.h"

#include "platform/base/text.h"
#include "platform/ipc/json_intake.h"

namespace dazo_desktop::desktop_sync {

std::optional<nlohmann::json> parse_sync_event_line(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  line = platform::trim_unicode_whitespace(line);
  if (line.empty()) return std::nullopt;
  auto parsed = platform::ipc::take_json(line);
  if (!parsed.ok()) return std::nullopt;
  return std::move(parsed).value();
}

}  // namespace dazo_desktop::desktop_sync
