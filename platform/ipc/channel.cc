#include "platform/ipc/channel.h"

#include <charconv>

#include "platform/ipc/invoke.h"

namespace platform::ipc {

void Channel::send(const nlohmann::json& message) const {
  if (page_) page_->deliver_channel_json(id_, dump_json(message));
}

void Channel::send_raw(Bytes bytes) const {
  if (page_) page_->deliver_channel_raw(id_, std::move(bytes));
}

std::optional<uint64_t> Channel::parse_reference(std::string_view text) {
  constexpr std::string_view kPrefix = "__CHANNEL__:";
  if (text.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  text.remove_prefix(kPrefix.size());
  if (text.empty()) return std::nullopt;
  uint64_t id = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return id;
}

}  // namespace platform::ipc
