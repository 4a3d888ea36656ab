#include "platform/ipc/event_hub.h"

#include "platform/ipc/json_text.h"

namespace platform::ipc {

bool EventHub::valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

uint64_t EventHub::listen_page(const std::shared_ptr<Receiver>& page, const std::string& event,
                               uint64_t handler_id) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  page_listeners_[id] = PageListener{page, page->page_id(), event, handler_id};
  return id;
}

void EventHub::unlisten_page(uint64_t page_id, const std::string& event, uint64_t event_id) {
  std::lock_guard lock(mutex_);
  auto it = page_listeners_.find(event_id);
  if (it != page_listeners_.end() && it->second.page_id == page_id && it->second.event == event)
    page_listeners_.erase(it);
}

void EventHub::forget_page(uint64_t page_id) {
  std::lock_guard lock(mutex_);
  std::erase_if(page_listeners_, [&](const auto& entry) { return entry.second.page_id == page_id; });
}

uint64_t EventHub::listen_native(const std::string& event, NativeListener listener) {
  std::lock_guard lock(mutex_);
  uint64_t id = next_id_++;
  native_listeners_[id] = {event, std::make_shared<NativeListener>(std::move(listener))};
  return id;
}

void EventHub::unlisten_native(uint64_t id) {
  std::lock_guard lock(mutex_);
  native_listeners_.erase(id);
}

Status EventHub::emit(const std::string& event, const nlohmann::json& payload,
                      const std::optional<std::string>& window_label, bool include_native) {
  if (!valid_event_name(event)) return make_error("invalid event name `" + event + "`");
  struct Target {
    std::shared_ptr<Receiver> page;
    uint64_t event_id;
    uint64_t handler_id;
  };
  std::vector<Target> targets;
  std::vector<std::shared_ptr<NativeListener>> natives;
  {
    std::lock_guard lock(mutex_);
    for (auto it = page_listeners_.begin(); it != page_listeners_.end();) {
      auto page = it->second.page.lock();
      if (!page) {
        it = page_listeners_.erase(it);
        continue;
      }
      if (it->second.event == event && (!window_label || page->window_label() == *window_label))
        targets.push_back({std::move(page), it->first, it->second.handler_id});
      ++it;
    }
    if (include_native)
      for (auto& [id, entry] : native_listeners_)
        if (entry.first == event) natives.push_back(entry.second);
  }
  if (!targets.empty()) {
    // The payload is written once; each record only adds its own id around it.
    std::string event_text;
    append_json(event_text, nlohmann::json(event));
    // With one listening page, the usual case, the payload is written straight
    // into its record: a large one is then neither allocated nor copied twice.
    std::string payload_text;
    if (targets.size() > 1) append_json(payload_text, payload);
    for (auto& t : targets) {
      const std::string id = std::to_string(t.event_id);
      std::string record;
      record.reserve(30 + event_text.size() + id.size() + payload_text.size());
      record += "{\"event\":";
      record += event_text;
      record += ",\"id\":";
      record += id;
      record += ",\"payload\":";
      if (targets.size() > 1)
        record += payload_text;
      else
        append_json(record, payload);
      record += '}';
      t.page->deliver_event(t.handler_id, std::move(record));
    }
  }
  for (auto& listener : natives) (*listener)(payload);
  return {};
}

}  // namespace platform::ipc
