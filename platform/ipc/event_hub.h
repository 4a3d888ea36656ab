#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/result.h"
#include "platform/ipc/page.h"

namespace platform::ipc {

// Who listens for which event: pages (through their handler callbacks) and
// native code. Page emits reach pages only, so no page can raise an event that
// native code acts on.
class EventHub {
 public:
  using NativeListener = std::function<void(const nlohmann::json& payload)>;

  static bool valid_event_name(std::string_view name);

  // Returns the event id the page later unlistens with.
  uint64_t listen_page(const std::shared_ptr<Receiver>& page, const std::string& event, uint64_t handler_id);
  void unlisten_page(uint64_t page_id, const std::string& event, uint64_t event_id);
  void forget_page(uint64_t page_id);

  uint64_t listen_native(const std::string& event, NativeListener listener);
  void unlisten_native(uint64_t id);

  // Serializes the payload once and hands it to every listening page (of the
  // window label, when given). Native listeners run on the calling thread when
  // include_native is set.
  Status emit(const std::string& event, const nlohmann::json& payload,
              const std::optional<std::string>& window_label = std::nullopt, bool include_native = true);

 private:
  struct PageListener {
    std::weak_ptr<Receiver> page;
    uint64_t page_id;
    std::string event;
    uint64_t handler_id;
  };

  std::mutex mutex_;
  uint64_t next_id_ = 1;
  std::map<uint64_t, PageListener> page_listeners_;  // by event id
  std::map<uint64_t, std::pair<std::string, std::shared_ptr<NativeListener>>> native_listeners_;
};

}  // namespace platform::ipc
