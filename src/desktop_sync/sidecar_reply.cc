#include "src/desktop_sync/sidecar_reply.h"

#include <utility>

#include "platform/base/text.h"
#include "platform/ipc/json_intake.h"

namespace dazo_desktop::desktop_sync {

std::optional<SidecarReply> SidecarReply::from_line(std::string_view line) {
  const std::string_view text = platform::trim_unicode_whitespace(line);
  if (text.empty() || text.front() != '{') return std::nullopt;
  auto parsed = platform::ipc::take_json(text);
  if (!parsed.ok() || !parsed->is_object()) return std::nullopt;
  nlohmann::json& value = *parsed;
  const auto ok = value.find("ok");
  if (ok == value.end()) return std::nullopt;

  SidecarReply reply;
  reply.failed = ok->is_boolean() && !ok->get<bool>();
  if (auto data = value.find("data"); data != value.end()) reply.data = std::move(*data);
  if (auto error = value.find("error"); error != value.end() && error->is_object()) {
    if (auto message = error->find("message"); message != error->end() && message->is_string()) {
      reply.message = message->get<std::string>();
    }
  }
  return reply;
}

platform::Result<nlohmann::json> SidecarReply::outcome() && {
  if (failed) return platform::make_error(message ? std::move(*message) : std::string("sync failed"));
  return std::move(data);
}

}  // namespace dazo_desktop::desktop_sync
